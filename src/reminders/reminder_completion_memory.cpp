/*
 * Keeps a bounded queue of completed reminders and lays it over each snapshot. remember adds an
 * entry; apply compares the entries with the snapshot's reminders by id, marks the matches
 * completed and drops the entries that have served their purpose.
 */
#include "reminders/reminder_completion_memory.h"

#include <algorithm>

namespace perchlight {

// Removing an earlier entry first keeps one per id and moves a repeated completion to the newest
// end.
void ReminderCompletionMemory::remember(const ReminderItem& item) {
    std::erase_if(items_, [&item](const ReminderItem& kept) { return kept.id == item.id; });
    ReminderItem open = item;
    // Kept as open so that apply's comparison matches a stale reading, which is still open too.
    open.isCompleted = false;
    items_.push_back(std::move(open));
    // Each call adds at most one entry, so dropping one from the front restores the limit.
    if (items_.size() > capacity) items_.erase(items_.begin());
}

ReminderSnapshot ReminderCompletionMemory::apply(ReminderSnapshot snapshot) {
    // A list can be in the snapshot and still be marked unavailable; it then counts as not read,
    // so a missing reminder proves nothing.
    const auto listWasRead = [&snapshot](const std::string& listID) {
        const bool brought = std::any_of(snapshot.lists.begin(), snapshot.lists.end(),
                                         [&listID](const ReminderList& list) { return list.id == listID; });
        const bool unanswered = std::find(snapshot.unavailableListIDs.begin(), snapshot.unavailableListIDs.end(),
                                          listID) != snapshot.unavailableListIDs.end();
        return brought && !unanswered;
    };
    std::vector<ReminderItem> kept;
    for (const ReminderItem& completed : items_) {
        const auto read = std::find_if(snapshot.items.begin(), snapshot.items.end(),
                                       [&completed](const ReminderItem& item) { return item.id == completed.id; });
        if (read == snapshot.items.end()) {
            // A list that did not answer, or none, may still bring the old reading.
            if (!listWasRead(completed.listID)) kept.push_back(completed);
            continue;
        }
        // Read otherwise: the store's own reading, shown as it is.
        if (!(*read == completed)) continue;
        // Changes the snapshot's reminder, not the entry, which stays open and can match the next
        // stale reading.
        read->isCompleted = true;
        kept.push_back(completed);
    }
    items_ = std::move(kept);
    return snapshot;
}

bool ReminderCompletionMemory::remembers(const std::string& reminderID) const {
    return std::any_of(items_.begin(), items_.end(),
                       [&reminderID](const ReminderItem& item) { return item.id == reminderID; });
}

}  // namespace perchlight
