#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <variant>

#include "calendardata/calendar_records.h"

namespace perchlight {

// The calendar store, read only. Answers arrive on the main thread, later
// (never inside the call); the store works on its own queue meanwhile.
class CalendarReading {
public:
    // The new access state, or none when asking failed.
    using AccessCompletion = std::function<void(std::optional<CalendarAuthorization>)>;
    // The events of the given calendars in the interval, or why not.
    using FetchResult = std::variant<CalendarSnapshot, CalendarReadError>;
    using FetchCompletion = std::function<void(FetchResult)>;

    virtual ~CalendarReading() = default;

    // Read at once, without blocking.
    virtual CalendarAuthorization authorization() const = 0;
    // Asks the user for access where asking can help.
    virtual void requestAccess(AccessCompletion completion) = 0;
    // Every calendar in `calendars` (sorted by account, title, id), and the
    // occurrences of the calendars named in `calendarIDs` within `interval`.
    virtual void fetch(DateInterval interval, std::set<std::string> calendarIDs, FetchCompletion completion) = 0;
};

}  // namespace perchlight
