#pragma once

#include <optional>
#include <string>
#include <vector>

#include <libical/ical.h>

#include "calendardata/calendar_records.h"
#include "calendardata/ical_event_reading.h"
#include "calendardata/libical_lock.h"
#include "core/cancellation.h"

namespace perchlight {

// The most occurrences one event yields; how far its rule may be stepped is
// bounded by `recurrenceWorkBudget` (recurrence_guard.h).
inline constexpr std::size_t maxOccurrencesPerEvent = 1000;

// The occurrences within the interval of every event in an iCalendar file:
// RRULE, RDATE and EXDATE expanded, a RECURRENCE-ID override in place of its
// instance; a rule that can never match or runs past its budget adds
// nothing (the event shows at DTSTART). None when the file does not parse
// or holds no event.
std::optional<std::vector<CalendarEvent>> readEventOccurrences(const std::string& text, const EventReading& reading,
                                                               const CancellationToken& cancellation = {});

// The fields every occurrence of an event component shares (title, texts,
// people, status), read as above, for a reader whose occurrences come from
// elsewhere; the caller sets the id and the times. For a component other
// threads may reach (the desktop store's): the caller holds the libical lock.
CalendarEventFields eventFieldsOf(const LibicalLocked& held, icalcomponent* event, const icaltimetype& dtstart,
                                  const EventReading& reading, const std::string& uid);

}  // namespace perchlight
