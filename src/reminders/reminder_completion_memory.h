#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "calendardata/reminder_records.h"

namespace perchlight {

// The completions the store took that its reads may not show yet. A store
// whose server answers slowly hands on a list's last reading, taken before
// the write, which still holds the reminder open; a read that times out
// brings nothing newer. Each completion is kept with the reminder as it was
// when completed until a read shows that reminder otherwise (completed,
// changed by someone, or gone from a list the read brought); meanwhile a
// read that still shows it as it was shows it completed. At most
// `capacity` are kept, the oldest going first. A value; main thread.
class ReminderCompletionMemory {
public:
    static constexpr std::size_t capacity = 64;

    // `item` as it was shown, open, when its completion was taken.
    void remember(const ReminderItem& item);
    // The snapshot with each reminder still read as it was when completed
    // shown completed; the completions a read shows otherwise are forgotten.
    ReminderSnapshot apply(ReminderSnapshot snapshot);
    bool remembers(const std::string& reminderID) const;
    bool isEmpty() const { return items_.empty(); }

private:
    std::vector<ReminderItem> items_;  // oldest first
};

}  // namespace perchlight
