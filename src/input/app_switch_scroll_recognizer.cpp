/*
 * Decides for each scroll event whether it switches cards or favourites, is swallowed, or passes
 * through as an ordinary scroll. The event that begins a sequence fixes the target and settings,
 * and later events are held against them. Events that survive those checks are summed on the touch
 * or wheel path until an axis is locked and a distance is reached, and the sign of the sum then
 * gives the step.
 */
#include "input/app_switch_scroll_recognizer.h"

#include <cmath>

namespace perchlight {

using Result = AppSwitchScrollRecognizer::Result;

Result AppSwitchScrollRecognizer::consume(double deltaX, double deltaY, bool precise, bool inverted, ScrollPhase phase,
                                          bool momentum, AppSwitchShortcut::Modifiers modifiers,
                                          const AppSwitchScrollSettings& settings, double time) {
    const auto heldTarget = settings.target(modifiers);
    if (!std::isfinite(deltaX) || !std::isfinite(deltaY) || !std::isfinite(time)) {
        // This must be worked out before reset(), which replaces the whole object, target_
        // included.
        const bool switching = target_.has_value() || heldTarget.has_value();
        reset();
        return switching ? Result::consumed() : Result::passThrough();
    }

    bool begins = false;
    Input kind = Input::wheel;
    if (precise && phase != ScrollPhase::none) {
        kind = Input::touch;
        begins = phase == ScrollPhase::began && !momentum;
    } else if (!momentum) {
        // Wheel events carry no reliable start, so a pause marks one: events at 1.00 and 1.20
        // belong together, and one at 1.50 begins a new sequence. Momentum never begins one and so
        // inherits the earlier decision.
        begins = input_ != Input::wheel || !lastEvent_ || time < *lastEvent_ || phase == ScrollPhase::began ||
                 time - *lastEvent_ > wheelSequenceGap;
    }
    if (begins) {
        interrupted_ = false;
        wheel_.reset();
        touch_.reset();
        input_ = kind;
        target_ = heldTarget;
        settings_ = settings;
    }
    lastEvent_ = time;

    if (!target_) return Result::passThrough();
    // The flag holds until the next sequence begins, so pressing the original key again does not
    // resume switching.
    if (settings_ != settings || heldTarget != target_) interrupted_ = true;
    if (momentum || interrupted_) return Result::consumed();
    if (phase == ScrollPhase::ended || phase == ScrollPhase::cancelled) {
        interrupted_ = true;
        return Result::consumed();
    }

    // With Shift held a purely vertical scroll counts as horizontal.
    const bool shift = modifiers.contains(AppSwitchShortcut::Modifiers::shift());
    if (input_ == Input::touch) {
        if (shift && deltaX == 0) return consumeTouch(deltaY, 0, inverted, phase);
        return consumeTouch(deltaX, deltaY, inverted, phase);
    }
    return consumeWheel(deltaX, deltaY, precise, inverted, shift, time);
}

Result AppSwitchScrollRecognizer::consumeTouch(double deltaX, double deltaY, bool inverted, ScrollPhase phase) {
    if (phase == ScrollPhase::began) {
        touch_.reset();
        touch_.active = true;
    } else if (!touch_.active || phase != ScrollPhase::changed || touch_.fired) {
        return Result::consumed();
    }
    const double factor = inverted ? -1 : 1;
    // Inversion is applied to each delta before summing. On a locked horizontal axis, inverted
    // deltas of -20 and -25 add up to 45, which passes 42 and gives step 1.
    touch_.x += factor * deltaX;
    touch_.y += factor * deltaY;
    touch_.axis = PlayerGestureRecognizer::lockAxis(touch_.axis, touch_.x, touch_.y);
    if (!touch_.axis) return Result::consumed();
    if (*touch_.axis == PlayerGestureRecognizer::Axis::vertical) {
        // A vertical swipe never switches, but it uses up the gesture.
        if (std::abs(touch_.y) >= touchVerticalDistance) touch_.fired = true;
        return Result::consumed();
    }
    if (std::abs(touch_.x) < touchSwitchDistance) return Result::consumed();
    // Set before returning so that further movement in this swipe is swallowed; only a new began
    // phase clears it.
    touch_.fired = true;
    return switchBy(touch_.x > 0 ? 1 : -1);
}

Result AppSwitchScrollRecognizer::consumeWheel(double deltaX, double deltaY, bool precise, bool inverted, bool shift,
                                               double time) {
    if (wheel_.beginsSequence(time)) {
        wheel_.axis.reset();
        wheel_.x = 0;
        wheel_.y = 0;
        wheel_.lastAction.reset();
    }
    wheel_.lastEvent = time;

    const auto [scaledX, scaledY] = CornerWheelRecognizer::scaledDeltas(deltaX, deltaY, precise, shift);
    wheel_.x += scaledX;
    wheel_.y += scaledY;
    wheel_.axis = CornerWheelRecognizer::lockAxis(wheel_.axis, wheel_.x, wheel_.y);
    if (!wheel_.axis) return Result::consumed();

    const double value = *wheel_.axis == CornerWheelRecognizer::Axis::horizontal ? wheel_.x : wheel_.y;
    const double threshold =
        precise ? CornerWheelRecognizer::preciseStepThreshold : CornerWheelRecognizer::lineStepThreshold;
    if (std::abs(value) < threshold) return Result::consumed();
    // The sums are cleared before the interval check, so movement that arrives too soon after a
    // step is discarded rather than saved up for a later one. Such a discarded step leaves
    // lastAction alone and does not extend the wait.
    wheel_.x = 0;
    wheel_.y = 0;
    if (wheel_.lastAction && time - *wheel_.lastAction < CornerWheelRecognizer::minimumStepInterval)
        return Result::consumed();
    wheel_.lastAction = time;
    // Inversion matters only here, since the threshold test uses the absolute value.
    return switchBy((inverted ? -value : value) > 0 ? 1 : -1);
}

Result AppSwitchScrollRecognizer::switchBy(int step) const {
    return target_ == AppSwitchScrollSettings::Target::apps ? Result::switchApps(step) : Result::switchFavorites(step);
}

}  // namespace perchlight
