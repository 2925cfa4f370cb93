/*
 * Checks the rules for reminder values: how raw colours, titles, dates and drafts are cleaned up,
 * how items are ordered for display, and which sentence each error gives. The last test covers the
 * decision made before a reminder is completed, which compares the item the user saw with the item
 * and list as they are now. The list and item helpers build their records through the same
 * clean-up that the tests check.
 */
#include "calendardata/reminder_records.h"
#include "reminders/reminder_list_opener.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "reminders_test_support.h"

using namespace perchlight;
using namespace reminders_test;

// Each component is repaired on its own. A non-finite one takes its default (0.3, 0.5 or 0.8 by
// position), and a finite one is clamped to 0 to 1, so -0.2 becomes 0 and 1.5 becomes 1.
TEST(ReminderRecords, ColourComponentsStandAlone) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(ReminderColor::make(inf, -0.2, 1.5), (ReminderColor{0.3, 0, 1}));
    // Negative infinity gives the default 0.8 and not 0, so the check for finite values has to
    // come before the clamp.
    EXPECT_EQ(ReminderColor::make(0.1, std::nan(""), -inf), (ReminderColor{0.1, 0.5, 0.8}));
}

TEST(ReminderRecords, EmptyTitlesAndBadCreationDates) {
    EXPECT_EQ(list("a", "").title, "Reminders");
    EXPECT_EQ(item("r", "a", "").title, "Untitled reminder");
    // An infinite creation date is dropped and the item counts as having none, which keeps
    // non-finite values out of the display order.
    EXPECT_FALSE(item("r", "a", "x", std::nullopt, std::numeric_limits<double>::infinity()).createdAt);
    EXPECT_EQ(item("r", "a", "x", std::nullopt, 5.0).createdAt, Date{5});
}

// The flag swaps the calendar folder for the desktop calendars in sentences that name the place.
// Passing false matches the one-argument form, and a sentence without a place, such as the one for
// timedOut, is the same either way.
TEST(ReminderRecords, SentencesThatNameThePlaceNameTheDesktopCalendarsForTheirReader) {
    EXPECT_EQ(reminderErrorDescription(ReminderError::accessDenied, true),
              "Connect your desktop calendars in Perchlight\u2019s Reminders settings.");
    EXPECT_EQ(reminderErrorDescription(ReminderError::accessDenied, false),
              reminderErrorDescription(ReminderError::accessDenied));
    EXPECT_EQ(reminderErrorDescription(ReminderError::timedOut, true),
              reminderErrorDescription(ReminderError::timedOut));
    EXPECT_EQ(reminderListOpenErrorDescription(ReminderListOpenError::unavailable, true),
              "This list couldn\u2019t be found in your desktop calendars. Refresh your lists and try again.");
    EXPECT_EQ(reminderListOpenErrorDescription(ReminderListOpenError::unavailable, false),
              "This list couldn\u2019t be found in your calendar folder. Refresh your lists and try again.");
}

TEST(ReminderRecords, ErrorSentences) {
    EXPECT_EQ(reminderErrorDescription(ReminderError::accessDenied),
              "Choose a readable calendar folder in Perchlight\u2019s Reminders settings.");
    EXPECT_EQ(reminderErrorDescription(ReminderError::changed),
              "This reminder changed in another app. Refresh and try again.");
    EXPECT_EQ(reminderErrorDescription(ReminderError::createFailed),
              "This reminder couldn\u2019t be added. Your draft is still here.");
    EXPECT_EQ(ReminderFailure::of(ReminderError::busy).description, "A reminder is already being added. Please wait.");
    EXPECT_EQ(reminderErrorDescription(ReminderError::repeatUnsupported),
              "This reminder repeats in a way that can\u2019t be continued here.");
}

// Undated items come first, by creation date, then title, then id. Dated items follow with the
// latest due first, so the soonest due ends up last, at the bottom of the card. An undated item
// without a creation date comes before those that have one.
TEST(ReminderRecords, DisplayOrder) {
    // An all-day due's sort date is the end of its day, later than 9:00 that day.
    const ReminderDue allDayToday{Date{0}, true, Date{86399.999}};
    // 9 × 3600 = 32400 seconds, which is less than the all-day item's 86399.999, so the all-day
    // item sorts ahead of it.
    const ReminderDue nineToday = timedDue(9 * 3600);
    const std::vector<ReminderItem> shuffled = {
        item("soonest", "l", "a", timedDue(100)),
        item("nine", "l", "a", nineToday),
        item("undated-late", "l", "b", std::nullopt, 50),
        item("all-day", "l", "a", allDayToday),
        item("undated-10", "l", "Task 10", std::nullopt, 10),
        item("undated-2", "l", "task 2", std::nullopt, 10),
        item("undated-none", "l", "z"),
        item("same-b", "l", "Same", std::nullopt, 20),
        item("same-a", "l", "same", std::nullopt, 20),
    };
    // The sort is stable and same-b precedes same-a in the input, so their swapped order in the
    // result must come from comparing ids, not from leftover input order.
    std::vector<ReminderItem> sorted = shuffled;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const ReminderItem& a, const ReminderItem& b) { return a.isOrderedBefore(b); });
    std::vector<std::string> ids;
    for (const auto& i : sorted) ids.push_back(i.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"undated-none", "undated-2", "undated-10", "same-a", "same-b",
                                             "undated-late", "all-day", "nine", "soonest"}));
}

// Digits compare as numbers, so 2 comes before 10, and letter case is ignored. Two titles that
// differ just in case compare equal, which is why the display order needs the id as a last
// tie-break.
TEST(ReminderRecords, TitleComparison) {
    EXPECT_LT(compareReminderTitles("Item 2", "Item 10"), 0);
    EXPECT_EQ(compareReminderTitles("Groceries", "groceries"), 0);
    EXPECT_LT(compareReminderTitles("apple", "Banana"), 0);
}

TEST(ReminderRecords, DraftTrimsAndValidates) {
    // Trimming covers Unicode spaces too, here a no-break space, and below an em space. It happens
    // in make(), so validate() sees the trimmed title and reports one made of blanks as empty.
    const ReminderDraft draft = ReminderDraft::make("\n  Buy milk\t", " \u00a0notes\n", std::nullopt);
    EXPECT_EQ(draft.title, "Buy milk");
    EXPECT_EQ(draft.notes, "notes");
    EXPECT_EQ(draft.validate(), std::nullopt);
    EXPECT_EQ(ReminderDraft::make(" \n\u2003", "", std::nullopt).validate(), ReminderError::emptyTitle);
}

// The answer true means go ahead, false means the item is already completed and nothing needs
// sending, and an error means refuse. The order of the checks matters: a read-only list is
// reported ahead of a changed title, and so is completion elsewhere.
TEST(ReminderRecords, CompletionCheck) {
    const ReminderItem expected = item("r", "l", "Title", timedDue(100), 5);
    const ReminderList writable = list("l", "List");
    const ReminderList readOnly = list("l", "List", false);
    // Changes one copy of the expected item, so each case differs from it in just the fields its
    // lambda sets.
    auto with = [&](auto change) {
        ReminderItem copy = expected;
        change(copy);
        return copy;
    };
    using Answer = std::variant<bool, ReminderError>;
    struct Case {
        const char* name;
        // No value here stands for an item that no longer exists, and likewise for the list below.
        // Both are answered with changed.
        std::optional<ReminderItem> current;
        std::optional<ReminderList> list;
        Answer answer;
    };
    const Case cases[] = {
        {"unchanged", expected, writable, true},
        {"gone", std::nullopt, writable, ReminderError::changed},
        {"list gone", expected, std::nullopt, ReminderError::changed},
        {"another id", with([](auto& i) { i.id = "s"; }), writable, ReminderError::changed},
        {"moved list", with([](auto& i) { i.listID = "m"; }), writable, ReminderError::changed},
        {"list id differs", expected, list("m", "List"), ReminderError::changed},
        {"read-only even when changed", with([](auto& i) { i.title = "New"; }), readOnly, ReminderError::readOnly},
        {"completed elsewhere, title changed", with([](auto& i) {
             i.isCompleted = true;
             i.title = "New";
         }),
         writable, false},
        {"title changed", with([](auto& i) { i.title = "New"; }), writable, ReminderError::changed},
        {"due changed", with([](auto& i) { i.due = timedDue(200); }), writable, ReminderError::changed},
        {"due removed", with([](auto& i) { i.due.reset(); }), writable, ReminderError::changed},
        {"only modified differs", with([](auto& i) { i.lastModified = Date{9}; }), writable, ReminderError::changed},
        {"created differs only", with([](auto& i) { i.createdAt = Date{1}; }), writable, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReminderCompletionCheck::shouldComplete(expected, c.current, c.list), c.answer) << c.name;
}
