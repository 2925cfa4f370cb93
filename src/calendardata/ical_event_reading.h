#pragma once

#include <string>
#include <vector>

#include "core/date.h"

namespace perchlight {

// What both event readers, libical's (ical_events.h) and the plain one
// (ical_plain_event.h), are given and share. Pure; any thread.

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

// Whether an occurrence from `start` to `end` shows in the interval: it
// starts before the interval ends and ends after it starts; one that lasts
// no time shows where it happens.
bool eventOccurrenceMeets(Date start, Date end, const DateInterval& interval);

}  // namespace perchlight
