#pragma once

#include <memory>
#include <string>

#include "calendar/calendar_records.h"
#include "calendar/user_calendar.h"

namespace perchlight {

// The short time texts of the Calendar card, its popovers and the minimised
// corner, in one locale and time zone (the event's own zone is never used).
// Formatters are built once per locale and zone; main thread only.
class CalendarTimeTexts {
public:
    // `locale` is an ICU or POSIX locale name ("en_US", "de_DE.UTF-8").
    CalendarTimeTexts(const std::string& locale, UserCalendar calendar);
    ~CalendarTimeTexts();
    CalendarTimeTexts(const CalendarTimeTexts&) = delete;
    CalendarTimeTexts& operator=(const CalendarTimeTexts&) = delete;

    // The user's LC_TIME locale and the host's zone; built again only when
    // either changed since the last call.
    static const CalendarTimeTexts& current();
    // The user's locale in the given calendar (the controller's own).
    static const CalendarTimeTexts& current(const UserCalendar& calendar);

    const UserCalendar& calendar() const { return calendar_; }

    // The abbreviated month and day ("Dec 16", "16 Dec", "16. Dez.").
    std::string monthDayText(Date date) const;
    // The complete date without time ("Tuesday, December 16, 2025").
    std::string fullDateText(Date date) const;
    // "Today", "Tomorrow", else the abbreviated month and day.
    std::string dayLabel(Date date, Date now) const;
    // "All day", "Ended", "In 5 min", "In 1h 30m", "Ends in 26h 0m", or the
    // start's day label when it is a day or more ahead.
    std::string relativeTimeText(const CalendarEvent& event, Date now) const;
    // The locale's own time range ("10:00 – 11:30 AM").
    std::string intervalText(const DateInterval& interval) const;
    // The card's line of a timed event; past midnight "23:00–01:30 +1d".
    std::string timeRangeText(const CalendarEvent& event) const;
    // The card's line of an all-day event: one day, or first – last day.
    std::string dayRangeText(const CalendarEvent& event) const;
    // The abbreviated month, day and year ("Jan 3, 2027").
    std::string monthDayYearText(Date date) const;
    // The abbreviated date alone ("Dec 16, 2026").
    std::string abbreviatedDateText(Date date) const;
    // The short time alone ("1:05 PM").
    std::string shortTimeText(Date date) const;
    // The complete date and the short time ("Wednesday, December 16, 2026 at 1:05 PM").
    std::string fullDateTimeText(Date date) const;
    // One instant as the abbreviated date and the short time ("Dec 16, 2026, 1:05 PM").
    std::string dateTimeText(Date date) const;
    // The full date and time of the details popover and the card's help.
    std::string detailTimeText(const CalendarEvent& event) const;

private:
    struct Formatters;
    UserCalendar calendar_;
    std::unique_ptr<Formatters> formatters_;
};

}  // namespace perchlight
