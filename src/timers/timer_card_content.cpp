/*
 * Turns a countdown's state and settings into the words, font sizes, enabled flags and shapes that
 * the Timer card draws. The functions keep no state between calls, so each answer rests on its
 * arguments alone and they can be called in any order. The wedge is built for the right-hand
 * corner and then mirrored, while the minute ticks pass their corner to CornerGeometry and only
 * choose which side of the edge to point to.
 */
#include "timers/timer_card_content.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <variant>

#include "core/unicode_text.h"

namespace perchlight {

std::string timerStatusWord(const CountdownTimerState& state) {
    switch (state.runState) {
    case CountdownRunState::completed: return "TIME’S UP";
    case CountdownRunState::paused: return "PAUSED";
    // Ready and running both land here.
    default: return "TIMER";
    }
}

bool timerShowsMinutesEditor(const CountdownTimerState& state) { return state.runState == CountdownRunState::ready; }

// Goes by the length that was set, not the time left, so a 120-minute countdown stays at 28 when
// it drops below 100 minutes and the digits don't jump in size.
double timerCountdownFontSize(const CountdownTimerState& state) { return state.settings.minutes >= 100 ? 28 : 32; }

// Counts graphemes rather than bytes, so a character of several bytes still counts once: "45"
// gives 30, "180" gives 26.
double timerMinuteFieldFontSize(const std::string& typed) { return unicode::graphemeCount(typed) < 3 ? 30 : 26; }

TimerStartPauseLook timerStartPauseLook(const CountdownTimerState& state) {
    switch (state.runState) {
    case CountdownRunState::running: return {"pause.fill", "Pause", "Pause timer"};
    case CountdownRunState::paused: return {"play.fill", "Resume", "Resume timer"};
    // A completed countdown lands here too, so it offers Start just as a ready one does.
    default: return {"play.fill", "Start", "Start timer"};
    }
}

bool timerResetEnabled(const CountdownTimerState& state) { return state.runState != CountdownRunState::ready; }

std::string timerWarningButtonTitle(const CountdownTimerSettings& settings) {
    if (!settings.warningMinutes) return "Warning off";
    return "Warn at " + std::to_string(*settings.warningMinutes) + " min";
}

std::string timerWarningButtonHelp(const CountdownTimerState& state) {
    return state.isEngaged() ? "Reset the timer to change its warning." : "Configure the silent warning light";
}

// Works on a copy, so asking what the text would give leaves the stored settings as they are.
std::int64_t typedMinutes(const CountdownTimerSettings& settings, const std::string& typed) {
    CountdownTimerSettings copy = settings;
    copy.setMinutes(typed);
    return copy.minutes;
}

// Steps from the typed text, not the stored minutes, so the buttons follow an edit that isn't
// committed yet. With 180 typed, plus would give 181 and is disabled, while minus gives 179 and
// stays enabled.
bool timerMinuteStepEnabled(const CountdownTimerSettings& settings, const std::string& typed, std::int64_t change) {
    const std::int64_t result = typedMinutes(settings, typed) + change;  // typed is within 1…180
    return result >= CountdownTimerSettings::minimumMinutes && result <= CountdownTimerSettings::maximumMinutes;
}

std::string timerMinuteStepLabel(std::int64_t change) { return change < 1 ? "Remove one minute" : "Add one minute"; }

ShapePath timerFillPath(double progress, Rect rect, PlayerCorner corner, CornerShapeStyle style) {
    ShapePath path;
    // Negated so that NaN gives an empty path as well as zero and negative progress.
    if (!(progress > 0)) return path;
    const double p = std::min(progress, 1.0);
    const double w = rect.width;
    const double h = rect.height;
    // Drawn for the right-hand corner, pivoting on the bottom-right point.
    path.elements.push_back(ShapePath::MoveTo{{rect.maxX(), rect.maxY()}});
    path.elements.push_back(ShapePath::LineTo{{rect.minX(), rect.maxY()}});
    if (style == CornerShapeStyle::straight) {
        // In a 224-point square at progress 0.25, this point is 56 in from the left and 56 up from
        // the bottom.
        path.elements.push_back(ShapePath::LineTo{{rect.minX() + w * p, rect.maxY() - h * p}});
    } else {
        const double start = std::numbers::pi;
        // With y pointing down, angles past pi lie above the pivot, so the arc climbs from the far
        // end of the bottom edge. The width serves as the radius on both axes; the height plays no
        // part.
        path.elements.push_back(
            ShapePath::ArcTo{{rect.maxX(), rect.maxY()}, w, w, start, start + std::numbers::pi / 2 * p});
    }
    path.elements.push_back(ShapePath::Close{});
    if (corner == PlayerCorner::right) return path;

    // The left-hand corner is its mirror image.
    const auto mirrorX = [&](double x) { return rect.minX() + rect.maxX() - x; };
    for (auto& element : path.elements) {
        std::visit(
            [&](auto& item) {
                using Item = std::decay_t<decltype(item)>;
                if constexpr (std::is_same_v<Item, ShapePath::MoveTo> || std::is_same_v<Item, ShapePath::LineTo>) {
                    item.point.x = mirrorX(item.point.x);
                } else if constexpr (std::is_same_v<Item, ShapePath::ArcTo>) {
                    item.center.x = mirrorX(item.center.x);
                    // The negative radius flips the arc while its angles stay the same: at angle
                    // pi it now starts to the right of the pivot. Whatever draws the path has to
                    // accept a negative radiusX.
                    item.radiusX = -item.radiusX;
                }
            },
            element);
    }
    return path;
}

std::vector<TimerMinuteMark> timerMinuteMarks(std::int64_t minutes, Rect rect, PlayerCorner corner,
                                              CornerShapeStyle style) {
    std::vector<TimerMinuteMark> marks;
    // Also keeps the division by minutes below from dividing by zero.
    if (minutes < 1) return marks;
    const double s = 0.02;
    const double span = 0.97 - s;
    const double sigma = corner == PlayerCorner::right ? 1 : -1;
    // Both ends get a tick, so 5 minutes give up to six, at 0.02, 0.21 and so on to 0.97. A tick
    // is left out when CornerGeometry returns no point for it.
    for (std::int64_t i = 0; i <= minutes; ++i) {
        const double f = s + static_cast<double>(i) * span / static_cast<double>(minutes);
        const auto p = CornerGeometry::progressPoint(f, rect, corner, style, 0);
        if (!p) continue;
        // A second point slightly further along gives the edge's direction at the tick.
        const auto q = CornerGeometry::progressPoint(std::min(f + 0.001, 1.0), rect, corner, style, 0);
        if (!q) continue;
        const double dx = q->x - p->x;
        const double dy = q->y - p->y;
        const double length = std::max(std::hypot(dx, dy), 0.001);
        const bool isLong = i % 5 == 0;
        const double l = isLong ? 7 : 4;
        // (-dy, dx) is the direction turned by a right angle, scaled to the tick's length. The
        // mirrored corner reverses that turn, and sigma turns it back.
        marks.push_back({*p, {p->x - dy / length * l * sigma, p->y + dx / length * l * sigma}, isLong});
    }
    return marks;
}

TimerMarkWidths timerMarkWidths(std::int64_t minutes) {
    if (minutes > 90) return {1.2, 0.6};
    return {2.6, 1.2};
}

bool timerWarningToggleEnabled(const CountdownTimerState& state) {
    // A warning has to be shorter than the timer, and one minute leaves no whole minute below it.
    return state.settings.minutes >= 2 && !state.isEngaged();
}

bool timerWarningStepperShown(const CountdownTimerSettings& settings) {
    return settings.minutes >= 2 && settings.warningMinutes.has_value();
}

std::string timerWarningStepperLabel(const CountdownTimerSettings& settings) {
    // The fallback of 1 keeps the label valid when no warning is set, which is also when the
    // stepper isn't shown.
    return "When " + std::to_string(settings.warningMinutes.value_or(1)) + " min remain";
}

std::string timerWarningNote(const CountdownTimerState& state) {
    // Tested before the engaged state, so a running one-minute timer is told about its length
    // first.
    if (state.settings.minutes < 2) return "Choose at least 2 minutes to add a warning.";
    if (state.isEngaged()) return "Reset the timer to change its warning.";
    return "A silent rotating light, visible in every app. The warning must be shorter than the timer.";
}

}  // namespace perchlight
