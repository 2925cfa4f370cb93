#pragma once

#include <optional>
#include <string>
#include <vector>

#include "calendar/calendar_popover.h"
#include "calendar/meeting_link.h"

namespace perchlight {

class CalendarController;

// One child of a calendar popover's content, with the key that identifies it
// across refreshes: a row whose key stays is updated in place.
struct CalendarDetailRow {
    enum class Kind { text, calendar, location, divider, link, overlap, allDay };
    enum class Style { headline, subheadline, caption, secondaryCaption, notes, sectionTitle, body, error };

    Kind kind = Kind::text;
    std::string key;
    Style style = Style::body;
    // Top to bottom: the one text, or a button's lines.
    std::vector<std::string> lines;
    // The calendar's colour (red, green, blue from 0 to 1), for `calendar`.
    double red = 0, green = 0, blue = 0;
    // A link row's link, or the event an overlap or all-day row picks.
    std::optional<MeetingLink> link;
    std::string eventID;
    bool enabled = true;

    friend bool operator==(const CalendarDetailRow&, const CalendarDetailRow&) = default;
};

// What a popover shows of the controller's state now, in order.
std::vector<CalendarDetailRow> calendarDetailRows(const CalendarController& calendar, const CalendarPopover& content);

}  // namespace perchlight
