/*
 * Builds the id that popover equality compares: a prefix per kind, then the event id or the day's
 * seconds.
 */
#include "calendar/calendar_popover.h"

namespace perchlight {

std::string CalendarPopover::id() const {
    switch (kind) {
    case Kind::details: return "details-" + eventID;
    case Kind::overlaps: return "overlaps-" + eventID;
    case Kind::links: return "links-" + eventID;
    case Kind::allDay: return "all-day-" + secondsText(day.sinceReference);
    }
    return {};
}

}  // namespace perchlight
