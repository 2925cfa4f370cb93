#pragma once

#include <optional>
#include <string>
#include <vector>

#include <libical/ical.h>

#include "calendar/calendar_records.h"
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

// The most occurrences one event yields, and the most steps its rule may
// take, so that a rule firing every second for years cannot stall a read.
inline constexpr std::size_t maxOccurrencesPerEvent = 1000;
inline constexpr std::size_t maxRecurrenceSteps = 100000;

// The occurrences within the interval of every event in an iCalendar file:
// RRULE, RDATE and EXDATE expanded, a RECURRENCE-ID override in place of its
// instance. None when the file does not parse or holds no event.
std::optional<std::vector<CalendarEvent>> readEventOccurrences(const std::string& text, const EventReading& reading,
                                                               const CancellationToken& cancellation = {});

// The fields every occurrence of an event component shares (title, texts,
// people, status), read as above, for a reader whose occurrences come from
// elsewhere; the caller sets the id and the times. Callers hold `libicalLock()`.
CalendarEventFields eventFieldsOf(icalcomponent* event, const icaltimetype& dtstart, const EventReading& reading,
                                  const std::string& uid);

}  // namespace perchlight
