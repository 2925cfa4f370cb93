#pragma once

#include <functional>
#include <string>

namespace perchlight {

// Whether the app may show notifications now.
enum class NotificationAuthorization { notDetermined, denied, authorized, provisional };

// The outcome of asking for permission: given, refused, or the request itself failed.
enum class NotificationPermissionAnswer { granted, refused, failed };

struct UserNotification {
    std::string title;
    std::string body;
    bool playsSound = true;  // the desktop's default notification sound
};

// Desktop notifications. Every answer arrives later, on the main thread, and
// may come after the caller has moved on: callers re-check their own state.
class UserNotifying {
public:
    virtual ~UserNotifying() = default;
    virtual void requestAuthorization(std::function<void(NotificationPermissionAnswer)> completion) = 0;
    virtual void currentAuthorization(std::function<void(NotificationAuthorization)> completion) = 0;
    // Shown at once; `completion` says whether it was delivered.
    virtual void post(const UserNotification& notification, std::function<void(bool delivered)> completion) = 0;
};

}  // namespace perchlight
