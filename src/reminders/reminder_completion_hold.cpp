/*
 * Measures a press from clock readings passed in: begin stores the start, and each advance
 * recomputes the elapsed time from it until the duration is reached.
 */
#include "reminders/reminder_completion_hold.h"

#include <algorithm>
#include <cmath>

namespace perchlight {

double ReminderCompletionHold::progress() const { return std::min(elapsed / duration, 1.0); }

// After 0.5 seconds ceil(1.5) gives 2, after 1.2 ceil(0.8) gives 1; at the end ceil(0) is raised
// to 1.
int ReminderCompletionHold::countdown() const { return std::max(static_cast<int>(std::ceil(duration - elapsed)), 1); }

void ReminderCompletionHold::begin(double time) {
    if (!std::isfinite(time) || startedAt || isComplete) return;
    startedAt = time;
    elapsed = 0;
}

bool ReminderCompletionHold::advance(double time) {
    if (!startedAt || isComplete) return false;
    // The start plus elapsed is the last accepted time, so an equal reading passes and an earlier
    // one cancels.
    if (!std::isfinite(time) || time < *startedAt + elapsed) {
        cancel();
        return false;
    }
    elapsed = std::min(time - *startedAt, duration);
    if (elapsed < duration) return false;
    isComplete = true;
    return true;
}

}  // namespace perchlight
