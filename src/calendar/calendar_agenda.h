#pragma once

#include <optional>
#include <string>
#include <vector>

#include "calendardata/calendar_records.h"
#include "calendardata/user_calendar.h"
#include "core/calendar_settings.h"

namespace perchlight {

// What the Calendar card steps through and which event it shows. Events of
// the selected calendars within the look-ahead are kept once per id; timed
// events keep time order, the browse order groups them by day with the day's
// all-day events first. Following the clock, the selection is the next event
// to start (not the one running); browsing, the user's choice survives
// rebuilds for as long as its event exists.
struct CalendarAgenda {
    // Sharing the snapshot's events: a rebuild copies no event.
    CalendarEventList events;  // timed, in time order
    CalendarEventList allDay;  // in time order; empty when hidden
    CalendarEventList browsableEvents;  // both, in browse order
    std::optional<std::string> selectedID;
    bool isBrowsing = false;

    void update(const CalendarSnapshot& snapshot, const CalendarSettings& settings, Date now,
                const UserCalendar& calendar);
    // What `update` does to the selection, for lists that are still current:
    // keeps the user's choice while it exists, else follows the clock.
    void followClock(Date now);
    void showNow(Date now);
    // Only an id of `browsableEvents` selects, and then the user is browsing.
    void select(const std::string& id);
    // One event in the sign's direction, held at both ends; no selection
    // starts at the first (forward) or last (back) event.
    void browse(int step);
    void pinSelection();

    const CalendarEvent* selected() const;
    std::optional<std::size_t> selectedIndex() const;
    // Timed events that overlap the selected one, in time order.
    std::vector<CalendarOverlap> overlaps() const;

    friend bool operator==(const CalendarAgenda&, const CalendarAgenda&) = default;

private:
    // Where the selected event was last found: the card asks for it many
    // times a redraw, and a scan compares thousands of ids. Checked on each
    // use, so that it never needs resetting; not part of the value.
    struct FoundAt {
        std::size_t index = 0;
        friend bool operator==(const FoundAt&, const FoundAt&) { return true; }
    };
    mutable FoundAt foundAt_;

    // What the lists were last built from: a snapshot that replaced a few
    // events in place (a file read again) changes only those events' places
    // instead of sorting the whole window again. Not part of the value.
    struct BuiltFrom {
        bool valid = false;
        CalendarEventList events;
        CalendarSettings settings;
        DateInterval range;
        std::size_t sizes[3] = {0, 0, 0};  // of the three lists, as built
        friend bool operator==(const BuiltFrom&, const BuiltFrom&) { return true; }
    };
    BuiltFrom builtFrom_;
    bool updateInPlace(const CalendarSnapshot& snapshot, const CalendarSettings& settings, const DateInterval& range,
                       const std::vector<Date>& dayStarts);
};

// Whether an event of positive or zero length reaches into `range`.
bool touches(const CalendarEvent& event, const DateInterval& range);

}  // namespace perchlight
