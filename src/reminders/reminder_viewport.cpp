/*
 * Does the arithmetic for a column of equal rows that rests at its last row.
 */
#include "reminders/reminder_viewport.h"

#include <algorithm>
#include <cmath>

namespace perchlight {

double ReminderViewport::maximumOffset() const { return std::max(count * rowHeight - height, 0.0); }

double ReminderViewport::topPadding() const { return std::max(height - count * rowHeight, 0.0); }

// With height 78, ten rows and offset 40, first is 1 and end is 1 + 3 + 1 = 5.
ReminderViewport::Range ReminderViewport::visibleIndices() const {
    const int first = std::clamp(static_cast<int>(std::floor(offset / rowHeight)), 0, count);
    const int end = std::min(first + static_cast<int>(std::ceil(height / rowHeight)) + 1, count);
    return {first, std::max(end, first)};
}

void ReminderViewport::update(int newCount, std::optional<double> newHeight, bool reset) {
    // Both are read before count and height change, or a view at the end could not be recognised.
    const double oldOffset = offset;
    const double oldMaximum = maximumOffset();
    count = std::max(newCount, 0);
    if (newHeight && std::isfinite(*newHeight)) height = std::max(*newHeight, 1.0);
    const double maximum = maximumOffset();
    if (reset || std::abs(oldOffset - oldMaximum) <= 1 || oldOffset > maximum) offset = maximum;
}

void ReminderViewport::scroll(double distance) {
    // A NaN would pass through the clamp and stay in offset.
    if (!std::isfinite(distance)) return;
    offset = std::clamp(offset - distance, 0.0, maximumOffset());
}

}  // namespace perchlight
