/*
 * Checks the calendar settings record and its look-ahead choice, which is stored as a number of
 * days. Saving turns the choice into that number, and loading maps it back, refusing the whole
 * record if a field does not fit.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/calendar_settings.h"

using namespace perchlight;

TEST(CalendarLookAheadTest, DaysTitlesAndOrder) {
    const std::tuple<CalendarLookAhead, int, const char*> rows[] = {
        {CalendarLookAhead::today, 1, "Today"},
        {CalendarLookAhead::threeDays, 3, "Three days"},
        {CalendarLookAhead::week, 7, "Seven days"},
    };
    // The index ties each row to allCalendarLookAheads, so reordering that list fails here.
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto& [lookAhead, count, title] = rows[i];
        EXPECT_EQ(allCalendarLookAheads[i], lookAhead);
        EXPECT_EQ(days(lookAhead), count);
        EXPECT_EQ(calendarLookAheadTitle(lookAhead), title);
        EXPECT_EQ(calendarLookAheadFromDays(count), lookAhead);
    }
    // Only the exact counts 1, 3 and 7 map back; others give no value and are not rounded to the
    // nearest choice.
    for (const long long other : {0, 2, 14, -7}) EXPECT_FALSE(calendarLookAheadFromDays(other)) << other;
}

TEST(CalendarSettingsTest, DefaultRecordAndRoundTrip) {
    const CalendarSettings standard;
    EXPECT_TRUE(standard.calendarIDs.empty());
    EXPECT_EQ(standard.lookAhead, CalendarLookAhead::week);
    EXPECT_TRUE(standard.showAllDay);
    EXPECT_TRUE(standard.smartMeetingLinks);

    // The ids are given as work, home but come out sorted, so the order they were chosen in does
    // not affect the stored form.
    const CalendarSettings settings{{"work", "home"}, CalendarLookAhead::today, false, true};
    const nlohmann::json json = settings;
    EXPECT_EQ(json,
              nlohmann::json::parse(
                  R"({"calendarIDs":["home","work"],"lookAhead":1,"showAllDay":false,"smartMeetingLinks":true})"));
    EXPECT_EQ(nlohmann::json::parse(json.dump()).get<CalendarSettings>(), settings);
}

TEST(CalendarSettingsTest, RepeatedIdsCollapseAndAnyFaultMakesItUnreadable) {
    const auto read = nlohmann::json::parse(
                          R"({"calendarIDs":["a","b","a"],"lookAhead":3,"showAllDay":false,"smartMeetingLinks":true})")
                          .get<CalendarSettings>();
    EXPECT_EQ(read, (CalendarSettings{{"a", "b"}, CalendarLookAhead::threeDays, false, true}));

    // Each text has a single fault: an unsupported day count, a missing field or a wrong type.
    // Even 1 in place of true is refused, and no default fills the gap.
    for (const char* text : {
             R"({"calendarIDs":[],"lookAhead":2,"showAllDay":true,"smartMeetingLinks":true})",
             R"({"calendarIDs":[],"lookAhead":7,"showAllDay":true})",
             R"({"lookAhead":7,"showAllDay":true,"smartMeetingLinks":true})",
             R"({"calendarIDs":"a","lookAhead":7,"showAllDay":true,"smartMeetingLinks":true})",
             R"({"calendarIDs":[1],"lookAhead":7,"showAllDay":true,"smartMeetingLinks":true})",
             R"({"calendarIDs":[],"lookAhead":"7","showAllDay":true,"smartMeetingLinks":true})",
             R"({"calendarIDs":[],"lookAhead":7,"showAllDay":1,"smartMeetingLinks":true})",
         }) {
        EXPECT_THROW((void)nlohmann::json::parse(text).get<CalendarSettings>(), nlohmann::json::exception) << text;
    }
}
