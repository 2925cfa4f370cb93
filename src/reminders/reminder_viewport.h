#pragma once

#include <optional>

namespace perchlight {

// The scroll state of the Reminders card's rows: equal rows in a column,
// scrolled by `offset` inside `height`. The soonest reminders come last, so
// the maximum offset shows them at the bottom.
struct ReminderViewport {
    static constexpr double rowHeight = 28;

    double height = 78;  // at least 1 once set
    int count = 0;
    double offset = 0;  // within 0 … maximumOffset()

    double maximumOffset() const;
    // The space above a short list, so that it sits at the bottom.
    double topPadding() const;
    // Rows to draw, [first, end): one more than fits, for the row cut at the top.
    struct Range {
        int first = 0;
        int end = 0;
        friend bool operator==(const Range&, const Range&) = default;
    };
    Range visibleIndices() const;

    // A view at the soonest end stays there as rows come and go; a view the
    // user scrolled away keeps its place while it still fits.
    void update(int count, std::optional<double> height, bool reset);
    // Positive distances move towards the first rows.
    void scroll(double distance);
    void showSoonest() { offset = maximumOffset(); }

    friend bool operator==(const ReminderViewport&, const ReminderViewport&) = default;
};

}  // namespace perchlight
