#pragma once

#include <optional>
#include <vector>

#include "calendardata/calendar_records.h"
#include "calendardata/user_calendar.h"

namespace perchlight {

// One timed event of the day as a span in fractions of the day.
struct CalendarTimelineMarker {
    CalendarEvent event;
    double startFraction = 0;
    double endFraction = 0;

    friend bool operator==(const CalendarTimelineMarker&, const CalendarTimelineMarker&) = default;
};

// The Calendar card's day strip: one civil day, its timed events as spans,
// its all-day events and where now falls. Fractions are measured against the
// day's real length, so on a 23-hour day 12:00 sits at 11/23.
struct CalendarDayTimeline {
    DateInterval interval;
    std::vector<CalendarTimelineMarker> markers;  // by start, then id
    std::vector<CalendarEvent> allDay;  // by start, then id
    std::optional<double> nowFraction;

    // Candidates of other days or of the other kind are left out.
    static CalendarDayTimeline make(Date date, const CalendarEventList& events, const CalendarEventList& allDay,
                                    Date now, const UserCalendar& calendar);

    // The day's events as one list: all-day events first, as the card's
    // popovers list them, then the timed ones in marker order.
    std::vector<CalendarEvent> events() const;
    // Where `time` falls in the day, held within 0 and 1.
    double fraction(Date time) const;

    friend bool operator==(const CalendarDayTimeline&, const CalendarDayTimeline&) = default;
};

}  // namespace perchlight
