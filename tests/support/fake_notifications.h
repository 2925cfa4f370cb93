#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/sound_playing.h"
#include "platform/user_notifying.h"

// A notification service whose answers wait until the test gives them, so
// tests can act in between (the real one answers later over D-Bus too).
class FakeUserNotifying final : public perchlight::UserNotifying {
public:
    perchlight::NotificationAuthorization authorization = perchlight::NotificationAuthorization::authorized;
    perchlight::NotificationPermissionAnswer permissionAnswer = perchlight::NotificationPermissionAnswer::granted;
    bool deliveryFails = false;

    std::vector<perchlight::UserNotification> posted;
    int authorizationRequests = 0;
    int authorizationQueries = 0;

    void requestAuthorization(std::function<void(perchlight::NotificationPermissionAnswer)> completion) override {
        ++authorizationRequests;
        // The answer is read when it is given, not when it is asked for, so a test can change
        // permissionAnswer in between. The captured this means the fake must outlive the call to
        // answerAll().
        pending_.push_back([this, completion] { completion(permissionAnswer); });
    }
    void currentAuthorization(std::function<void(perchlight::NotificationAuthorization)> completion) override {
        ++authorizationQueries;
        pending_.push_back([this, completion] { completion(authorization); });
    }
    void post(const perchlight::UserNotification& notification, std::function<void(bool)> completion) override {
        // Recorded even when deliveryFails is set; the failure shows only in the completion.
        posted.push_back(notification);
        pending_.push_back([this, completion] { completion(!deliveryFails); });
    }

    // Gives every waiting answer, including those asked for meanwhile.
    int answerAll() {
        int answered = 0;
        while (!pending_.empty()) {
            // Removed before the call, because a completion may ask again and add to the queue.
            // One that asks again without end would keep this loop running.
            auto next = std::move(pending_.front());
            pending_.pop_front();
            next();
            ++answered;
        }
        return answered;
    }
    std::size_t waiting() const { return pending_.size(); }

private:
    std::deque<std::function<void()>> pending_;
};

class FakeSoundPlaying final : public perchlight::SoundPlaying {
public:
    std::vector<std::string> played;
    bool installed = true;
    // Recorded whatever installed says; that flag affects canPlay() alone.
    void play(const std::string& soundName) override { played.push_back(soundName); }
    bool canPlay(const std::string&) const override { return installed; }
};
