/*
 * Supplies fixed dates and ready-made events to the calendar tests. Times are given as Berlin
 * wall-clock hours on one winter day without a clock change, so today(9.5) is 9:30 and today(24)
 * is the next midnight. The event helpers go through makeCalendarEvent(), so that test events get
 * the same default values as others built with it.
 */
#pragma once

#include <memory>
#include <string>

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include "calendardata/calendar_records.h"
#include "calendardata/user_calendar.h"

namespace perchlight::testing {

// A wall-clock time in a zone, as an instant (month 1-12).
inline Date localDate(const std::string& zone, int year, int month, int day, int hour = 0, int minute = 0,
                      double second = 0) {
    // A new ICU calendar holds the current time, milliseconds included, so clear() comes before
    // set(). ICU counts months from 0, hence month - 1, and returns milliseconds, hence the
    // division. The seconds are added last because set() takes whole numbers and would lose a
    // fraction.
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar calendar(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone)), status);
    calendar.clear();
    calendar.set(year, month - 1, day, hour, minute, 0);
    return Date::fromUnix(calendar.getTime(status) / 1000.0 + second);
}

// The fixtures' calendar.
inline const UserCalendar berlin("Europe/Berlin");

// The fixtures' day, 16 December 2025 in Berlin, `hour` hours after its midnight.
inline Date today(double hour) { return localDate("Europe/Berlin", 2025, 12, 16).adding(hour * 3600); }

inline CalendarEvent timedEvent(std::string id, Date start, Date end, std::string calendarID = "work") {
    CalendarEventFields fields;
    fields.id = std::move(id);
    fields.calendarID = std::move(calendarID);
    // Built from fields.id, since the id parameter has already been moved from.
    fields.title = "Event " + fields.id;
    fields.start = start;
    fields.end = end;
    return makeCalendarEvent(std::move(fields));
}

inline CalendarEvent allDayEvent(std::string id, Date start, Date end, std::string calendarID = "work") {
    CalendarEvent event = timedEvent(std::move(id), start, end, std::move(calendarID));
    event.isAllDay = true;
    return event;
}

}  // namespace perchlight::testing
