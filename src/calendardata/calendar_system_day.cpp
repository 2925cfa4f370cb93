#include "calendardata/calendar_system_day.h"

#include <memory>

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

namespace perchlight {

std::optional<CalendarSystemDay> calendarSystemDay(std::string_view calendar, CivilDay day) {
    // Far enough for any rule libical steps, and within ICU's reach.
    if (calendar.empty() || calendar.size() > 32 || day.year < -10000 || day.year > 10000) return std::nullopt;
    std::string keyword;
    for (char c : calendar) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && c != '-' && !(c >= '0' && c <= '9')) return std::nullopt;
        keyword += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> system(icu::Calendar::createInstance(
        icu::TimeZone::getGMT()->clone(), icu::Locale(("und@calendar=" + keyword).c_str()), status));
    // ICU falls back to the Gregorian calendar for a name it does not know.
    if (U_FAILURE(status) || !system || keyword != system->getType()) return std::nullopt;
    // Noon, away from any change of day.
    const double days = static_cast<double>(daysBetween(CivilDay{1970, 1, 1}, day));
    system->setTime((days * 86400.0 + 43200.0) * 1000.0, status);
    const int month = system->get(UCAL_MONTH, status);
    const int monthDay = system->get(UCAL_DATE, status);
    const bool leap = system->get(UCAL_IS_LEAP_MONTH, status) != 0;
    if (U_FAILURE(status)) return std::nullopt;
    CalendarSystemDay result;
    result.day = monthDay;
    if (keyword == "hebrew") {
        // ICU counts Adar I (5) in every year; a rule names it 5L, and the
        // months after it by their place in a common year.
        result.month = month < 5 ? std::to_string(month + 1) : month == 5 ? "5L" : std::to_string(month);
    } else {
        result.month = std::to_string(month + 1) + (leap ? "L" : "");
    }
    return result;
}

}  // namespace perchlight
