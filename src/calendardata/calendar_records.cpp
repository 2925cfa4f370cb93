/*
 * Decides whether two events clash, measures how far along an event is, fills an event from its
 * raw fields and supplies the sentences for read errors. `overlap` asks `canConflict` of both
 * events before it intersects their times. `calendarTextForDesktop` recognises a sentence by
 * comparing it with the one `calendarReadErrorText` returns.
 */
#include "calendardata/calendar_records.h"

#include <algorithm>

namespace perchlight {

// An event of no length, or one that ends before it starts, clashes with nothing.
bool CalendarEvent::canConflict() const { return !isAllDay && !isFree && !isDeclined && !isCancelled && end > start; }

std::optional<DateInterval> CalendarEvent::overlap(const CalendarEvent& other) const {
    if (id == other.id) return std::nullopt;
    if (!canConflict() || !other.canConflict()) return std::nullopt;
    // One meeting seen in two calendars is not a clash with itself.
    if (externalID && other.externalID && !externalID->empty() && *externalID == *other.externalID &&
        occurrenceStart == other.occurrenceStart && start == other.start && end == other.end) {
        return std::nullopt;
    }
    // The later start and the earlier end bound the shared time: 9:00 to 10:00 and 9:30 to 11:00
    // share 9:30 to 10:00. Events that only touch, 9:00 to 10:00 and 10:00 to 11:00, give 10:00
    // twice and so no overlap.
    const Date sharedStart = std::max(start, other.start);
    const Date sharedEnd = std::min(end, other.end);
    if (!(sharedStart < sharedEnd)) return std::nullopt;
    return DateInterval{sharedStart, sharedEnd};
}

std::optional<double> CalendarEvent::progress(Date at) const {
    if (isAllDay || !(end > start)) return std::nullopt;
    // The start counts and the end does not: for 9:00 to 10:00, 9:00 gives 0, 9:30 gives 0.5 and
    // 10:00 gives none.
    if (at < start || at >= end) return std::nullopt;
    return at.since(start) / end.since(start);
}

CalendarEvent makeCalendarEvent(CalendarEventFields fields) {
    CalendarEvent event;
    event.id = std::move(fields.id);
    event.calendarID = std::move(fields.calendarID);
    event.externalID = std::move(fields.externalID);
    event.title = fields.title.empty() ? std::string(CalendarEvent::untitledTitle) : std::move(fields.title);
    event.start = fields.start;
    event.end = fields.end;
    // Without an occurrence start of its own the event takes its start, so `overlap` has a value
    // to compare.
    event.occurrenceStart = fields.occurrenceStart.value_or(fields.start);
    event.isAllDay = fields.isAllDay;
    event.isFree = fields.isFree;
    event.isDeclined = fields.isDeclined;
    event.isCancelled = fields.isCancelled;
    event.location = std::move(fields.location);
    event.notes = std::move(fields.notes);
    event.url = std::move(fields.url);
    event.organizer = std::move(fields.organizer);
    event.attendees = std::move(fields.attendees);
    event.timeZoneID = std::move(fields.timeZoneID);
    return event;
}

std::string calendarTextForDesktop(const std::string& text) {
    // Only the exact whole sentence is swapped; other text comes back unchanged.
    if (text == calendarReadErrorText(CalendarReadError::accessDenied))
        return "Calendar access is unavailable. Check your desktop calendars in Calendar settings.";
    return text;
}

std::string_view calendarReadErrorText(CalendarReadError error) {
    switch (error) {
    case CalendarReadError::accessDenied:
        return "Calendar access is unavailable. Check the calendar folder in Calendar settings.";
    case CalendarReadError::unavailable: return "Calendar couldn\u2019t be refreshed. Please try again.";
    case CalendarReadError::changed: return "This event or meeting link changed. Refresh and try again.";
    }
    return "";
}

}  // namespace perchlight
