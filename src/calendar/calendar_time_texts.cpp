/*
 * Builds the time phrases shown for an event. The DateTimeTexts base formats single dates, while
 * calendar() counts civil days to decide how many dates a phrase needs. current() hands out one
 * cached instance and replaces it when the locale or the zone differs.
 */
#include "calendar/calendar_time_texts.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace perchlight {

const CalendarTimeTexts& CalendarTimeTexts::current() { return current(UserCalendar::current()); }

const CalendarTimeTexts& CalendarTimeTexts::current(const UserCalendar& calendar) {
    // The returned reference points into this cache and lasts until a call with another locale or
    // zone replaces the object, so fetch it anew rather than store it.
    static std::unique_ptr<CalendarTimeTexts> cached;
    static std::string cachedLocale;
    const std::string localeName = currentLocaleName();
    if (!cached || cachedLocale != localeName || !(cached->calendar() == calendar)) {
        cached = std::make_unique<CalendarTimeTexts>(localeName, calendar);
        cachedLocale = localeName;
    }
    return *cached;
}

std::string CalendarTimeTexts::relativeTimeText(const CalendarEvent& event, Date now) const {
    if (event.isAllDay) return "All day";
    if (event.end <= now) return "Ended";
    const bool upcoming = event.start > now;
    const Date target = upcoming ? event.start : event.end;
    // Rounding up makes 4 min 10 s read "5 min", and 23 h 59 min 30 s ahead already counts as 1440
    // and gets the day label.
    const long long minutes = static_cast<long long>(std::ceil(target.since(now) / 60.0));
    if (upcoming && minutes >= 1440) return dayLabel(event.start, now);
    const long long n = std::max(minutes, 1LL);
    const std::string duration =
        n < 60 ? std::to_string(n) + " min" : std::to_string(n / 60) + "h " + std::to_string(n % 60) + "m";
    return (upcoming ? "In " : "Ends in ") + duration;
}

std::string CalendarTimeTexts::timeRangeText(const CalendarEvent& event) const {
    if (event.isAllDay) return "All day";
    const int days = calendar().daysBetween(event.start, event.end);
    // Zero is one civil day; a negative count is an end on an earlier day, which makeCalendarEvent
    // lets through.
    if (days <= 0) return intervalText({event.start, event.end});
    return compactTimeText(event.start) + "\u2013" + compactTimeText(event.end) + " +" + std::to_string(days) + "d";
}

std::string CalendarTimeTexts::dayRangeText(const CalendarEvent& event) const {
    // The end is the midnight after the last day, so step back into it: 3 May 0:00 to 5 May 0:00
    // covers 3 and 4 May.
    const Date lastDay = event.end.adding(-1);
    const std::string first = monthDayText(event.start);
    if (calendar().isSameDay(event.start, lastDay)) return first;
    return first + " \u2013 " + monthDayText(lastDay);
}

std::string CalendarTimeTexts::detailTimeText(const CalendarEvent& event) const {
    if (event.isAllDay) {
        const Date lastDay = event.end.adding(-1);
        const std::string days = calendar().isSameDay(event.start, lastDay)
                                     ? fullDateText(event.start)
                                     : abbreviatedDateText(event.start) + " \u2013 " + abbreviatedDateText(lastDay);
        return days + " \u00B7 All day";
    }
    const bool sameDay = calendar().isSameDay(event.start, event.end);
    return dateTimeText(event.start) + " \u2013 " + (sameDay ? shortTimeText(event.end) : dateTimeText(event.end));
}

}  // namespace perchlight
