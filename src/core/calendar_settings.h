#pragma once

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace perchlight {

// How many days the agenda covers from the start of today; the enumerator
// values are the stored day counts.
enum class CalendarLookAhead { today = 1, threeDays = 3, week = 7 };

inline constexpr std::array<CalendarLookAhead, 3> allCalendarLookAheads{
    CalendarLookAhead::today, CalendarLookAhead::threeDays, CalendarLookAhead::week};

inline int days(CalendarLookAhead lookAhead) { return static_cast<int>(lookAhead); }
// Exactly 1, 3 and 7; nullopt otherwise.
std::optional<CalendarLookAhead> calendarLookAheadFromDays(long long days);
std::string_view calendarLookAheadTitle(CalendarLookAhead lookAhead);  // "Today", "Three days", "Seven days"

// Stored as its day count (a JSON number); any other number fails to read.
void to_json(nlohmann::json& json, CalendarLookAhead lookAhead);
void from_json(const nlohmann::json& json, CalendarLookAhead& lookAhead);

// The calendar preferences. A default-built value is the record used when
// nothing readable is stored: no calendars, seven days, all-day events shown,
// smart meeting links on.
struct CalendarSettings {
    std::set<std::string> calendarIDs;  // none selected: the agenda is empty
    CalendarLookAhead lookAhead = CalendarLookAhead::week;
    bool showAllDay = true;
    bool smartMeetingLinks = true;

    friend bool operator==(const CalendarSettings&, const CalendarSettings&) = default;
};

// JSON form: {"calendarIDs": [...], "lookAhead": 1|3|7, "showAllDay": bool,
// "smartMeetingLinks": bool}; all four keys required with these types.
void to_json(nlohmann::json& json, const CalendarSettings& settings);
void from_json(const nlohmann::json& json, CalendarSettings& settings);

}  // namespace perchlight
