/*
 * Works through the shared pointers: `copies` reads each event out as a plain value, and equality
 * compares two lists position by position.
 */
#include "calendardata/calendar_event_list.h"

namespace perchlight {

std::vector<CalendarEvent> CalendarEventList::copies() const {
    std::vector<CalendarEvent> values;
    values.reserve(events_.size());
    for (const Shared& event : events_) values.push_back(*event);
    return values;
}

bool operator==(const CalendarEventList& a, const CalendarEventList& b) {
    // Must come first: the loop uses a's indexes on b and would run past a shorter one.
    if (a.events_.size() != b.events_.size()) return false;
    for (std::size_t i = 0; i < a.events_.size(); ++i) {
        // The same shared event is equal without reading it.
        if (a.events_[i] != b.events_[i] && !(*a.events_[i] == *b.events_[i])) return false;
    }
    return true;
}

}  // namespace perchlight
