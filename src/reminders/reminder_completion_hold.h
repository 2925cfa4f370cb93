#pragma once

#include <optional>

namespace perchlight {

// A press held on a reminder's circle: it completes the reminder after two
// seconds. Times are uptime seconds, passed in.
struct ReminderCompletionHold {
    static constexpr double duration = 2;

    double elapsed = 0;  // 0 … duration
    bool isComplete = false;
    std::optional<double> startedAt;

    bool isHolding() const { return startedAt.has_value() && !isComplete; }
    double progress() const;
    // The whole seconds left, shown in the ring: 2, then 1 (also once complete).
    int countdown() const;

    void begin(double time);
    // True exactly once, at the call that completes the hold. Time running
    // backwards, or a time that is not finite, drops the hold.
    bool advance(double time);
    void cancel() { *this = ReminderCompletionHold{}; }

    friend bool operator==(const ReminderCompletionHold&, const ReminderCompletionHold&) = default;
};

}  // namespace perchlight
