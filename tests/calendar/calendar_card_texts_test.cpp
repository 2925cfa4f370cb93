/*
 * Pins down what the calendar card says and offers: the status line with its button, the join
 * label and its help, overlap and position texts, menu entries and the popover height. The
 * functions are called with plain values and their results compared, so no store, controller or
 * clock takes part. The status cases run through one table, the others call by call. Expected
 * strings are exact, down to the ellipsis and dash characters, so a change of wording in the card
 * has to be made here too.
 */
#include <gtest/gtest.h>

#include "calendar/calendar_card_texts.h"
#include "calendar_fixtures.h"

using namespace perchlight;
using perchlight::testing::timedEvent;

TEST(CalendarCardTextsTest, StatusRowsPerAccessState) {
    using A = CalendarAuthorization;
    using Action = CalendarStatusAction;
    struct Row {
        const char* name;
        // Filled by position, with trailing members left at their defaults, so inserting or
        // reordering members shifts what the rows mean. As the rows use them, the second value is
        // loading, the third connecting, the fourth an error text, the fifth no calendar chosen,
        // the eighth the desktop variant and the ninth a text that replaces "Calendar access is
        // off".
        CalendarStatusInputs inputs;
        const char* message;
        // Compared as a whole: title, action and whether it can be pressed. While connecting the
        // action is none and the button is disabled.
        CalendarStatusButton button;
    };
    const Row rows[] = {
        {"not asked", {A::notDetermined}, "Connect your calendar folder", {"Connect", Action::connect, true}},
        {"connecting",
         {A::notDetermined, false, true},
         "Connect your calendar folder",
         {"Connecting\u2026", Action::none, false}},
        {"write only", {A::writeOnly}, "Connect your calendar folder", {"Connect", Action::connect, true}},
        {"desktop, not asked",
         {A::notDetermined, false, false, std::nullopt, false, false, false, true},
         "Connect your desktop calendars",
         {"Connect", Action::connect, true}},
        {"desktop, restricted",
         {A::restricted, false, false, std::nullopt, false, false, false, true},
         "Calendar access is off",
         {"Calendar Settings", Action::openCalendarSettings, true}},
        {"desktop, its module missing",
         {A::restricted, false, false, std::nullopt, false, false, false, true, "Part missing."},
         "Part missing.",
         {"Calendar Settings", Action::openCalendarSettings, true}},
        {"denied", {A::denied}, "Calendar access is off", {"Calendar Settings", Action::openCalendarSettings, true}},
        {"restricted",
         {A::restricted},
         "Calendar access is off",
         {"Calendar Settings", Action::openCalendarSettings, true}},
        {"loading",
         {A::authorized, true},
         "Loading events\u2026",
         {"Calendar Settings", Action::openCalendarSettings, true}},
        {"no calendar",
         {A::authorized, false, false, std::nullopt, true},
         "Choose your calendars",
         {"Calendar Settings", Action::openCalendarSettings, true}},
        {"events, none selected",
         {A::authorized, false, false, std::nullopt, false, true},
         "No upcoming events",
         {"Calendar Settings", Action::openCalendarSettings, true}},
        {"all-day only",
         {A::authorized, false, false, std::nullopt, false, true, true},
         "No upcoming events",
         {"Show all-day events", Action::showAllDayEvents, true}},
        {"empty range",
         {A::authorized},
         "No events in this range",
         {"Calendar Settings", Action::openCalendarSettings, true}},
        {"error wins",
         {A::denied, false, false, "Calendar couldn\u2019t be refreshed. Please try again."},
         "Calendar couldn\u2019t be refreshed. Please try again.",
         {"Calendar Settings", Action::openCalendarSettings, true}},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the streamed
    // name tells which row failed.
    for (const Row& row : rows) {
        EXPECT_EQ(calendarStatusMessage(row.inputs), row.message) << row.name;
        EXPECT_EQ(calendarStatusButton(row.inputs), row.button) << row.name;
    }
}

TEST(CalendarCardTextsTest, JoinTitleAndHelp) {
    const MeetingLink zoom{QUrl("https://zoom.us/j/1"), "Zoom", "Notes", ""};
    // Without a provider name the title falls back to a bare "Join".
    const MeetingLink plain{QUrl("https://example.com/x"), std::nullopt, "Notes", ""};
    EXPECT_EQ(calendarJoinTitle(false, std::nullopt, true), "Links\u2026");
    EXPECT_EQ(calendarJoinTitle(false, std::nullopt, false), "Details");
    EXPECT_EQ(calendarJoinTitle(false, zoom, true), "Join Zoom");
    EXPECT_EQ(calendarJoinTitle(false, plain, true), "Join");
    // An opening in progress wins over the link: the same zoom link gave "Join Zoom" above.
    EXPECT_EQ(calendarJoinTitle(true, zoom, true), "Opening\u2026");
    EXPECT_EQ(calendarJoinHelp(std::nullopt), "Show event links and details");
    // The help names the host taken from the URL, not the provider's name.
    EXPECT_EQ(calendarJoinHelp(zoom), "Open zoom.us in your browser");
}

TEST(CalendarCardTextsTest, OverlapPositionMenuAndPopoverSize) {
    const CalendarEvent event = timedEvent("a", Date{0}, Date{3600});
    // A lone overlap also shows its length: 14.5 minutes are 870 seconds and appear as 15m, not
    // cut down to 14m.
    EXPECT_EQ(calendarOverlapSummaryText({{event, {Date{0}, Date{14.5 * 60}}}}), "1 overlap \u00B7 15m");
    EXPECT_EQ(calendarOverlapSummaryText(std::vector<CalendarOverlap>(3, {event, {Date{0}, Date{60}}})), "3 overlaps");

    const std::vector<CalendarEvent> day = {timedEvent("x", Date{0}, Date{1}), timedEvent("y", Date{2}, Date{3}),
                                            timedEvent("z", Date{4}, Date{5})};
    EXPECT_EQ(calendarPositionText(std::nullopt, day), "\u2013/3");
    EXPECT_EQ(calendarPositionText(std::string("y"), day), "2/3");
    // An id that is not in the list reads like no selection at all; a known one counts from 1, so
    // "y" at index 1 gives 2/3.
    EXPECT_EQ(calendarPositionText(std::string("elsewhere"), day), "\u2013/3");

    using Action = CalendarMenuAction;
    EXPECT_EQ(calendarMenuItems(true, 2, true),
              (std::vector<CalendarMenuItem>{{"Back to now", Action::backToNow, true},
                                             {"Event details\u2026", Action::eventDetails, true},
                                             {"All-day events (2)\u2026", Action::allDayEvents, true},
                                             {"Refresh", Action::refresh, false}}));
    // With both flags off and no all-day events, two of the four entries go. Just the number is
    // checked, not which ones stay.
    EXPECT_EQ(calendarMenuItems(false, 0, false).size(), 2u);

    // Heights are held between 80 and 430. The flag is set where content was cut, as for 600, and
    // not where it was raised to the minimum, as for 20.
    EXPECT_EQ(calendarPopoverSize(20), (CalendarPopoverSize{80, false}));
    EXPECT_EQ(calendarPopoverSize(600), (CalendarPopoverSize{430, true}));
    EXPECT_EQ(calendarPopoverSize(200), (CalendarPopoverSize{200, false}));
}
