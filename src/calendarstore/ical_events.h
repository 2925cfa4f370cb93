#pragma once

#include <optional>
#include <string>
#include <vector>

#include <libical/ical.h>

#include "calendar/calendar_records.h"
#include "calendarstore/libical_lock.h"
#include "core/cancellation.h"

namespace perchlight {

// What reading one file's events needs besides the file.
struct EventReading {
    std::string calendarID;
    DateInterval interval;
    // The IANA id floating times, dates and unknown zones are read in.
    std::string localZone;
    // The user's own addresses (no "mailto:"), compared without case; an
    // attendee among them who declined makes the event declined.
    std::vector<std::string> userAddresses;
    // Stands in for a missing UID (the file's name without ".ics").
    std::string fallbackUID;
};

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

// Whether an occurrence from `start` to `end` shows in the interval: it
// starts before the interval ends and ends after it starts; one that lasts
// no time shows where it happens.
bool eventOccurrenceMeets(Date start, Date end, const DateInterval& interval);

// The fields every occurrence of an event component shares (title, texts,
// people, status), read as above, for a reader whose occurrences come from
// elsewhere; the caller sets the id and the times. For a component other
// threads may reach (the desktop store's): the caller holds the libical lock.
CalendarEventFields eventFieldsOf(const LibicalLocked& held, icalcomponent* event, const icaltimetype& dtstart,
                                  const EventReading& reading, const std::string& uid);

}  // namespace perchlight
