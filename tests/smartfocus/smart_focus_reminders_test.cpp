/*
 * Checks the step that copies reminder items into the sources from which scheduled events are
 * derived. Nothing is filtered here: completed, all-day and undated items all pass through in
 * their order, and leaving them out is up to the later derivation.
 */
#include "smartfocus/smart_focus_reminders.h"

#include <gtest/gtest.h>

using namespace perchlight;

TEST(SmartFocusReminders, ReadsEveryReminderWithItsDueWhileAuthorised) {
    const ReminderDue timed{Date{100}, false, Date{100}};
    const ReminderDue allDay{Date{0}, true, Date{86399.999}};
    const std::vector<ReminderItem> items = {
        ReminderItem::make("a", "l", "Call", timed, false, std::nullopt, std::nullopt),
        ReminderItem::make("b", "m", "Pay", allDay, true, std::nullopt, std::nullopt),
        ReminderItem::make("c", "l", "Someday", std::nullopt, false, std::nullopt, std::nullopt),
    };
    SmartFocusScheduledSources sources;
    readReminders(sources, ReminderAuthorization::authorized, items);
    EXPECT_TRUE(sources.remindersAuthorized);
    ASSERT_EQ(sources.reminders.size(), 3u);
    EXPECT_EQ(sources.reminders[0].id, "a");
    EXPECT_EQ(sources.reminders[0].title, "Call");
    EXPECT_EQ(sources.reminders[0].dueDate, Date{100});
    EXPECT_FALSE(sources.reminders[0].dueIsAllDay);
    EXPECT_TRUE(sources.reminders[1].isCompleted);
    EXPECT_TRUE(sources.reminders[1].dueIsAllDay);
    EXPECT_EQ(sources.reminders[2].dueDate, std::nullopt);

    // Deliberately reuses the filled sources: losing permission has to clear the earlier reminders
    // as well as the flag, or stale ones would stay behind.
    readReminders(sources, ReminderAuthorization::denied, items);
    EXPECT_FALSE(sources.remindersAuthorized);
    EXPECT_TRUE(sources.reminders.empty());
}
