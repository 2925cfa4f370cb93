#pragma once

#include <optional>

#include "core/app_switch_scroll_settings.h"
#include "core/app_switch_shortcut.h"
#include "core/player_gesture_recognizer.h"
#include "core/scroll_phase.h"
#include "input/corner_wheel_recognizer.h"

namespace perchlight {

// Scrolling over the corner with a switch key held steps through the cards
// (or the favourites): a wheel notch up or a two-finger swipe to the left is
// the next one. A scroll that began without the key stays an ordinary scroll
// even when the key is pressed during it; releasing or changing the key
// mid-gesture makes the rest of it switch nothing, but it is still swallowed.
class AppSwitchScrollRecognizer {
public:
    enum class Input { wheel, touch };

    struct Result {
        enum class Kind { switchApps, switchFavorites, passThrough, consumed };
        Kind kind = Kind::passThrough;
        int step = 0;  // switches: +1 or -1

        static Result switchApps(int step) { return {Kind::switchApps, step}; }
        static Result switchFavorites(int step) { return {Kind::switchFavorites, step}; }
        static Result passThrough() { return {Kind::passThrough, 0}; }
        static Result consumed() { return {Kind::consumed, 0}; }
        friend bool operator==(const Result&, const Result&) = default;
    };

    static constexpr double wheelSequenceGap = 0.25;
    static constexpr double touchSwitchDistance = 42;
    static constexpr double touchVerticalDistance = 32;

    // Deltas are points for precise devices and lines otherwise; the time is
    // the event's, in seconds.
    Result consume(double deltaX, double deltaY, bool precise, bool inverted, ScrollPhase phase, bool momentum,
                   AppSwitchShortcut::Modifiers modifiers, const AppSwitchScrollSettings& settings, double time);
    void reset() { *this = AppSwitchScrollRecognizer{}; }

    std::optional<Input> input() const { return input_; }
    std::optional<AppSwitchScrollSettings::Target> target() const { return target_; }
    bool interrupted() const { return interrupted_; }

private:
    Result consumeTouch(double deltaX, double deltaY, bool inverted, ScrollPhase phase);
    Result consumeWheel(double deltaX, double deltaY, bool precise, bool inverted, bool shift, double time);
    Result switchBy(int step) const;

    std::optional<Input> input_;
    std::optional<AppSwitchScrollSettings::Target> target_;
    std::optional<AppSwitchScrollSettings> settings_;
    bool interrupted_ = false;
    std::optional<double> lastEvent_;
    CornerWheelRecognizer wheel_;  // state only: axis, sums and times of the wheel sequence
    PlayerGestureRecognizer touch_;  // state only: axis, sums, active and fired of the swipe
};

}  // namespace perchlight
