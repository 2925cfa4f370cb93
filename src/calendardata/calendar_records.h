#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QUrl>

#include "calendardata/calendar_event.h"
#include "calendardata/calendar_event_list.h"
#include "core/date.h"

namespace perchlight {

// One calendar that holds events; the colour is sRGB, each part 0 to 1.
struct CalendarSource {
    std::string id;
    std::string title;
    std::string account;
    double red = 0;
    double green = 0;
    double blue = 0;

    friend bool operator==(const CalendarSource&, const CalendarSource&) = default;
};

// One read of the store: the calendars offered for selection and the
// occurrences of the selected ones, both in the store's order.
struct CalendarSnapshot {
    std::vector<CalendarSource> calendars;
    CalendarEventList events;

    friend bool operator==(const CalendarSnapshot&, const CalendarSnapshot&) = default;
};

// Only `authorized` allows reading events; asking can still help while
// `notDetermined` or `writeOnly`.
enum class CalendarAuthorization { notDetermined, authorized, writeOnly, denied, restricted };

enum class CalendarReadError { accessDenied, unavailable, changed };

// The sentence shown for a read error, word for word.
std::string_view calendarReadErrorText(CalendarReadError error);
// A read error's sentence as a reader of the desktop's calendars sees it:
// one that names the calendar folder names the desktop calendars instead.
std::string calendarTextForDesktop(const std::string& text);

// An event that overlaps the selected one and the time they share.
// Shares the agenda's event: a busy slot has hundreds, asked for on every
// redraw.
struct CalendarOverlap {
    CalendarOverlap(CalendarEvent event, DateInterval interval)
        : shared(std::make_shared<const CalendarEvent>(std::move(event))), interval(interval) {}
    CalendarOverlap(CalendarEventList::Shared event, DateInterval interval)
        : shared(std::move(event)), interval(interval) {}

    CalendarEventList::Shared shared;  // never null
    DateInterval interval;

    const CalendarEvent& event() const { return *shared; }
    const std::string& id() const { return shared->id; }
    friend bool operator==(const CalendarOverlap& a, const CalendarOverlap& b) {
        return a.interval == b.interval && (a.shared == b.shared || *a.shared == *b.shared);
    }
};

}  // namespace perchlight
