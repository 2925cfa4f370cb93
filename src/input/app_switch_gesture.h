#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "core/geometry.h"
#include "input/trackpad_contact.h"

namespace perchlight {

// Recognises a double tap with a fixed number of fingers while the pointer
// rests on the corner, and judges the primary clicks that arrive during or
// just after a tap (touchpads turn a multi-finger tap into a click: on Linux
// three fingers make a middle click) so that the corner can swallow them.
//
// A tap is valid when every finger lands within a short time, nothing drifts,
// the pointer stays still and all fingers lift within a short time; the second
// tap must follow within the double-click interval at nearly the same place.
class AppSwitchGesture {
public:
    enum class Fingers { three = 3, four = 4 };
    static std::optional<Fingers> fingersFromRawValue(int rawValue);

    // Times in seconds, pointer distances in corner points, finger distances
    // in normalised trackpad units.
    static constexpr double maximumTapDuration = 0.35;
    static constexpr double maximumPointerTravel = 10;
    static constexpr double maximumFingerDrift = 0.035;
    static constexpr double maximumFingerSpread = 0.12;
    static constexpr double maximumPointerDistanceBetweenTaps = 12;
    static constexpr double maximumCentreDistanceBetweenTaps = 0.12;
    static constexpr double clickGraceAfterTap = 0.12;

    struct Contact {
        double started = 0;
        Point pointer;
        std::map<std::int64_t, Point> origins;
        bool reachedRequiredCount = false;
        bool released = false;
        bool valid = true;
    };

    struct Tap {
        double ended = 0;
        Point pointer;
        Point center;
    };

    explicit AppSwitchGesture(Fingers fingers) : fingers_(fingers) {}

    // True exactly when this frame completes a double tap. The pointer is in
    // the corner's coordinates; the interval is the desktop's double-click time.
    bool consume(const std::vector<AppSwitchTouch>& touches, double time, Point pointer, double doubleTapInterval);
    void cancel();  // a clean idle state
    void interrupt();  // forgets the contact and the first tap, keeps timing and the pending release

    // A primary mouse-down at a time; keepSequence says the raw reader runs,
    // so the touches continue beyond the click. True: swallow the click.
    bool mouseDown(double time, bool keepSequence);
    // Whether the next primary mouse-up belongs to a tap; clears it.
    bool mouseUp();

    Fingers fingers() const { return fingers_; }
    const std::optional<Contact>& contact() const { return contact_; }
    const std::optional<Tap>& firstTap() const { return firstTap_; }
    std::optional<double> lastTimestamp() const { return lastTimestamp_; }
    std::optional<double> lastTapRelease() const { return lastTapRelease_; }
    bool consumesRelease() const { return consumesRelease_; }

private:
    int required() const { return static_cast<int>(fingers_); }

    Fingers fingers_;
    std::optional<Contact> contact_;
    std::optional<Tap> firstTap_;
    std::optional<double> lastTimestamp_;
    std::optional<double> lastTapRelease_;
    bool consumesRelease_ = false;
};

}  // namespace perchlight
