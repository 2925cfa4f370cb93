#pragma once

#include <string>
#include <variant>

#include "core/date.h"

namespace perchlight {

// Which popover of the Calendar card is open, and for which event or day.
// Two values with the same id are the same popover.
struct CalendarPopover {
    enum class Kind { details, overlaps, links, allDay };

    Kind kind = Kind::details;
    std::string eventID;  // details, overlaps, links
    Date day;  // allDay: the midnight that starts the day

    static CalendarPopover details(std::string eventID) { return {Kind::details, std::move(eventID), {}}; }
    static CalendarPopover overlaps(std::string eventID) { return {Kind::overlaps, std::move(eventID), {}}; }
    static CalendarPopover links(std::string eventID) { return {Kind::links, std::move(eventID), {}}; }
    static CalendarPopover allDay(Date day) { return {Kind::allDay, {}, day}; }

    // "details-<event>", "overlaps-<event>", "links-<event>", or "all-day-"
    // and the day's seconds since 2001 ("all-day-787532400.0").
    std::string id() const;

    friend bool operator==(const CalendarPopover& a, const CalendarPopover& b) { return a.id() == b.id(); }
};

}  // namespace perchlight
