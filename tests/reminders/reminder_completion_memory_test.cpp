/*
 * Checks how completions made here are laid over later reads of the reminder stores. A test
 * remembers an item, passes a snapshot through apply, then looks at both the snapshot that comes
 * back and what the memory still holds. Since apply can also forget, remembers is asked after it.
 */
#include "reminders/reminder_completion_memory.h"

#include <gtest/gtest.h>

#include "reminders_test_support.h"

using namespace perchlight;
using namespace reminders_test;

namespace {

// Work and home count as read in these snapshots, and unanswered names those whose items could not
// be fetched, which makes a missing item no proof of deletion.
ReminderSnapshot memorySnapshot(std::vector<ReminderItem> items, std::vector<std::string> unanswered = {}) {
    ReminderSnapshot snapshot;
    snapshot.lists = {list("work", "Work"), list("home", "Home")};
    snapshot.items = std::move(items);
    snapshot.unavailableListIDs = std::move(unanswered);
    return snapshot;
}

}  // namespace

// What each read shows of a remembered completion, and whether it is
// remembered for the next read.
TEST(ReminderCompletionMemory, AReadShowsItCompletedUntilTheStoresReadingDiffers) {
    const ReminderItem taken = item("w1", "work", "Post the parcel", timedDue(100));
    ReminderItem renamed = taken;
    renamed.title = "Post the parcels";
    ReminderItem done = taken;
    done.isCompleted = true;
    const struct {
        const char* name;
        ReminderSnapshot read;
        std::optional<bool> shownCompleted;  // none: not in the read
        bool remembered;
    } cases[] = {
        {"the old reading", memorySnapshot({taken}), true, true},
        {"its list unanswered", memorySnapshot({taken}, {"work"}), true, true},
        {"completed", memorySnapshot({done}), true, false},
        {"changed by another app", memorySnapshot({renamed}), false, false},
        {"gone from its list", memorySnapshot({}), std::nullopt, false},
        {"gone with its list unanswered", memorySnapshot({}, {"work"}), std::nullopt, true},
        {"its list not read", ReminderSnapshot{}, std::nullopt, true},
    };
    // A fresh memory per case keeps an entry dropped by one read from affecting the next.
    for (const auto& c : cases) {
        ReminderCompletionMemory memory;
        memory.remember(taken);
        const ReminderSnapshot shown = memory.apply(c.read);
        // Stays empty when w1 is not found, which tells an absent item from one shown as not
        // completed.
        std::optional<bool> completed;
        for (const ReminderItem& i : shown.items)
            if (i.id == "w1") completed = i.isCompleted;
        EXPECT_EQ(completed, c.shownCompleted) << c.name;
        EXPECT_EQ(memory.remembers("w1"), c.remembered) << c.name;
    }
}

TEST(ReminderCompletionMemory, TheOldestGoFirstPastItsCapacity) {
    ReminderCompletionMemory memory;
    // The bound is inclusive, so capacity + 1 items go in, r0 up to r followed by the capacity,
    // and exactly one has to make room.
    for (std::size_t i = 0; i <= ReminderCompletionMemory::capacity; ++i)
        memory.remember(item("r" + std::to_string(i), "work"));
    EXPECT_FALSE(memory.remembers("r0"));
    EXPECT_TRUE(memory.remembers("r1"));
    EXPECT_TRUE(memory.remembers("r" + std::to_string(ReminderCompletionMemory::capacity)));
}
