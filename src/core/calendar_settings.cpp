/*
 * Checks and converts the calendar preferences between their structs and JSON. The look-ahead
 * travels as its day count, and reading it goes through calendarLookAheadFromDays, so a number
 * without an enumerator is refused. Reading reports failures by throwing nlohmann exceptions and
 * does not substitute defaults.
 */
#include "core/calendar_settings.h"

#include <nlohmann/json.hpp>

namespace perchlight {

std::optional<CalendarLookAhead> calendarLookAheadFromDays(long long value) {
    // The comparison is made in long long, so a huge stored number just fails to match instead of
    // being narrowed first.
    for (const CalendarLookAhead lookAhead : allCalendarLookAheads) {
        if (days(lookAhead) == value) return lookAhead;
    }
    return std::nullopt;
}

std::string_view calendarLookAheadTitle(CalendarLookAhead lookAhead) {
    switch (lookAhead) {
    case CalendarLookAhead::today: return "Today";
    case CalendarLookAhead::threeDays: return "Three days";
    case CalendarLookAhead::week: return "Seven days";
    }
    return "";
}

void to_json(nlohmann::json& json, CalendarLookAhead lookAhead) { json = days(lookAhead); }

void from_json(const nlohmann::json& json, CalendarLookAhead& lookAhead) {
    // Without this check get<long long> would truncate a fraction, and 3.7 would be read as three
    // days.
    if (!json.is_number_integer())
        throw nlohmann::json::type_error::create(302, "look-ahead must be a whole number", &json);
    const auto parsed = calendarLookAheadFromDays(json.get<long long>());
    if (!parsed) throw nlohmann::json::other_error::create(501, "unknown look-ahead", &json);
    lookAhead = *parsed;
}

void to_json(nlohmann::json& json, const CalendarSettings& settings) {
    json = nlohmann::json{{"calendarIDs", settings.calendarIDs},
                          {"lookAhead", settings.lookAhead},
                          {"showAllDay", settings.showAllDay},
                          {"smartMeetingLinks", settings.smartMeetingLinks}};
}

void from_json(const nlohmann::json& json, CalendarSettings& settings) {
    // Filled separately so that a throw on a later key leaves the caller's settings as they were.
    CalendarSettings read;
    const auto& ids = json.at("calendarIDs");
    // Iterating a JSON string visits the string itself once, so "work" without brackets would
    // otherwise pass as one ID.
    if (!ids.is_array()) throw nlohmann::json::type_error::create(302, "calendarIDs must be an array", &json);
    for (const auto& id : ids) read.calendarIDs.insert(id.get<std::string>());
    read.lookAhead = json.at("lookAhead").get<CalendarLookAhead>();
    read.showAllDay = json.at("showAllDay").get<bool>();
    read.smartMeetingLinks = json.at("smartMeetingLinks").get<bool>();
    settings = std::move(read);
}

}  // namespace perchlight
