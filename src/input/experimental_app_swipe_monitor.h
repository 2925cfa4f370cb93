#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <optional>

#include "input/corner_app_swipe.h"
#include "input/trackpad_contact_frames.h"

namespace perchlight {

// Owns the three-finger swipe recogniser and reports whether the desktop's
// own swipe can be taken over while the pointer is over the corner. Linux
// desktops offer no way to swallow their workspace swipe from an application,
// so when the user turns the swipe on the status is "unavailable"; double
// taps and scroll switching are unaffected.
class ExperimentalAppSwipeMonitor final : public QObject {
    Q_OBJECT

public:
    enum class Status { off, needsAccess, ready, unavailable };

    explicit ExperimentalAppSwipeMonitor(QObject* parent = nullptr);

    Status status() const { return status_; }
    bool enabled() const { return enabled_; }
    bool available() const { return available_; }
    bool hasTap() const { return false; }  // no desktop offers one here

    // The user's setting, and whether app switching is possible now.
    void configure(bool enabled, bool available);
    void stopTap();
    void resetRecognizer();
    void setStatus(Status status);

    CornerAppSwipe& recognizer() { return recognizer_; }
    TrackpadContactFrames& frames() { return frames_; }
    std::optional<std::uint64_t>& device() { return device_; }

    std::function<void(int step)> onSwitch;
    std::function<void()> onSequenceEnded;

signals:
    void statusChanged(perchlight::ExperimentalAppSwipeMonitor::Status status);

private:
    Status status_ = Status::off;
    CornerAppSwipe recognizer_;
    TrackpadContactFrames frames_;
    std::optional<std::uint64_t> device_;
    bool enabled_ = false;
    bool available_ = false;
};

}  // namespace perchlight
