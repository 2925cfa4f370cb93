/*
 * Builds the strip of one civil day. make() takes the day's interval from the calendar, filters
 * and sorts each candidate list against it, and turns the ends of timed events into fractions of
 * it. The interval must be set before the rest, because fraction() divides by its length.
 */
#include "calendar/calendar_day_timeline.h"

#include <algorithm>
#include <tuple>

#include "calendar/calendar_agenda.h"

namespace perchlight {
namespace {

bool byStartThenID(const CalendarEvent& a, const CalendarEvent& b) {
    return std::tie(a.start, a.id) < std::tie(b.start, b.id);
}

std::vector<CalendarEvent> dayEvents(const CalendarEventList& candidates, bool allDay, const DateInterval& day) {
    std::vector<CalendarEvent> kept;
    for (const CalendarEvent& event : candidates) {
        if (event.isAllDay != allDay || event.isCancelled || event.isDeclined) continue;
        if (event.end < event.start || !touches(event, day)) continue;
        kept.push_back(event);
    }
    std::stable_sort(kept.begin(), kept.end(), byStartThenID);
    return kept;
}

}  // namespace

CalendarDayTimeline CalendarDayTimeline::make(Date date, const CalendarEventList& events,
                                              const CalendarEventList& allDay, Date now, const UserCalendar& calendar) {
    CalendarDayTimeline timeline;
    timeline.interval = calendar.day(date);
    for (CalendarEvent& event : dayEvents(events, false, timeline.interval)) {
        const double start = timeline.fraction(event.start);
        // An event from 22:00 to 02:00 on a 24-hour day gets 22/24 and, clamped, 1 on its first
        // day.
        const double end = timeline.fraction(event.end);
        // Both fractions are taken before this move empties the event.
        timeline.markers.push_back({std::move(event), start, end});
    }
    timeline.allDay = dayEvents(allDay, true, timeline.interval);
    // The end is exclusive, so midnight belongs to the next day; outside the interval nowFraction
    // stays empty.
    if (now >= timeline.interval.start && now < timeline.interval.end) timeline.nowFraction = timeline.fraction(now);
    return timeline;
}

double CalendarDayTimeline::fraction(Date time) const {
    const double length = interval.duration();
    if (length <= 0) return 0;
    return std::clamp(time.since(interval.start) / length, 0.0, 1.0);
}

std::vector<CalendarEvent> CalendarDayTimeline::events() const {
    std::vector<CalendarEvent> all = allDay;
    for (const CalendarTimelineMarker& marker : markers) all.push_back(marker.event);
    return all;
}

}  // namespace perchlight
