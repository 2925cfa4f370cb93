#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QUrl>

#include "core/date.h"

namespace perchlight {

// One occurrence of an event; a repeating event gives one per occurrence.
// Build it with `makeCalendarEvent` so that the title and the occurrence
// start get their stand-ins.
struct CalendarEvent {
    static constexpr std::string_view untitledTitle = "Untitled event";

    std::string id;
    std::string calendarID;
    std::optional<std::string> externalID;
    std::string title;
    Date start;
    Date end;
    Date occurrenceStart;
    bool isAllDay = false;
    bool isFree = false;
    bool isDeclined = false;
    bool isCancelled = false;
    std::string location;
    std::string notes;
    std::optional<QUrl> url;
    std::string organizer;
    std::vector<std::string> attendees;
    std::optional<std::string> timeZoneID;

    // Timed, busy, accepted, not cancelled and of positive length.
    bool canConflict() const;
    // The time shared with `other`; none for the same occurrence, for events
    // that cannot conflict, for one meeting seen in two calendars, and for
    // events that merely touch.
    std::optional<DateInterval> overlap(const CalendarEvent& other) const;
    // How far a running timed event has run, 0 up to (not including) 1.
    std::optional<double> progress(Date at) const;

    friend bool operator==(const CalendarEvent&, const CalendarEvent&) = default;
};

// The parts of an event a caller must give; the rest default.
struct CalendarEventFields {
    std::string id;
    std::string calendarID;
    std::string title;
    Date start;
    Date end;
    std::optional<std::string> externalID;
    std::optional<Date> occurrenceStart;  // none: the start
    bool isAllDay = false;
    bool isFree = false;
    bool isDeclined = false;
    bool isCancelled = false;
    std::string location;
    std::string notes;
    std::optional<QUrl> url;
    std::string organizer;
    std::vector<std::string> attendees;
    std::optional<std::string> timeZoneID;
};

// An empty title reads "Untitled event" (a title of spaces stays); nothing
// else is checked, so an end before the start is kept as it is.
CalendarEvent makeCalendarEvent(CalendarEventFields fields);

}  // namespace perchlight
