#pragma once

#include <optional>

#include "input/trackpad_contact_reader.h"

// A touchpad reader that starts when told to and delivers the frames a test
// hands it, as the real reader would on the main thread.
class FakeTrackpadContactReader final : public perchlight::TrackpadContactReader {
public:
    bool startSucceeds = true;
    perchlight::TrackpadReaderFailure failure = perchlight::TrackpadReaderFailure::accessDenied;
    int startCount = 0;
    int stopCount = 0;

    bool start(FrameHandler handler) override {
        ++startCount;
        if (running_) return true;
        if (!startSucceeds) {
            lastFailure_ = failure;
            return false;
        }
        lastFailure_.reset();
        handler_ = std::move(handler);
        running_ = true;
        return true;
    }
    void stop() override {
        ++stopCount;
        running_ = false;
        handler_ = nullptr;
    }
    bool isRunning() const override { return running_; }
    std::optional<perchlight::TrackpadReaderFailure> lastFailure() const override { return lastFailure_; }

    // Delivers one frame; does nothing while stopped, like the real reader.
    void deliver(const std::vector<perchlight::TrackpadContact>& contacts, std::uint64_t device, double timestamp) {
        if (!running_ || !handler_) return;
        if (!perchlight::isDeliverableContactFrame(contacts, timestamp)) return;
        auto handler = handler_;
        handler(contacts, device, timestamp);
    }

private:
    bool running_ = false;
    FrameHandler handler_;
    std::optional<perchlight::TrackpadReaderFailure> lastFailure_;
};
