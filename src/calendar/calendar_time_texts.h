#pragma once

#include <string>

#include "calendardata/calendar_records.h"
#include "calendardata/date_time_texts.h"

namespace perchlight {

// The Calendar card's own time texts of an event (its popovers and the
// minimised corner read them too), over the shared date and time texts in
// the same locale and time zone (the event's own zone is never used).
class CalendarTimeTexts final : public DateTimeTexts {
public:
    using DateTimeTexts::DateTimeTexts;

    // The user's LC_TIME locale and the host's zone; built again only when
    // either changed since the last call.
    static const CalendarTimeTexts& current();
    // The user's locale in the given calendar (the controller's own).
    static const CalendarTimeTexts& current(const UserCalendar& calendar);

    // "All day", "Ended", "In 5 min", "In 1h 30m", "Ends in 26h 0m", or the
    // start's day label when it is a day or more ahead.
    std::string relativeTimeText(const CalendarEvent& event, Date now) const;
    // The card's line of a timed event; past midnight "23:00–01:30 +1d".
    std::string timeRangeText(const CalendarEvent& event) const;
    // The card's line of an all-day event: one day, or first – last day.
    std::string dayRangeText(const CalendarEvent& event) const;
    // The full date and time of the details popover and the card's help.
    std::string detailTimeText(const CalendarEvent& event) const;
};

}  // namespace perchlight
