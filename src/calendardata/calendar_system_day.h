#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "calendardata/day_calendar.h"

namespace perchlight {

// A Gregorian day as another calendar system numbers it, in the terms of a
// repeat rule written in that calendar (RFC 7529's RSCALE): its month as
// BYMONTH names it ("5L" for Adar I, "4L" for a Chinese leap fourth month)
// and its day of the month. `calendar` is the rule's RSCALE, in any case
// ("HEBREW", "chinese"). None for a calendar ICU does not know or a day
// beyond its range. Pure; any thread.
struct CalendarSystemDay {
    std::string month;
    int day = 0;
};

std::optional<CalendarSystemDay> calendarSystemDay(std::string_view calendar, CivilDay day);

}  // namespace perchlight
