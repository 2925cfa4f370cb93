/*
 * Turns the controller's current state into the flat list of rows that one calendar popover shows.
 * The popover's kind picks the rows, its event is looked up anew by id on each call, and a pending
 * link error comes last whatever the kind. Rows hold copies of their texts, ids and links, so the
 * list can be kept after the agenda behind it has been replaced.
 */
#include "calendar/calendar_detail_rows.h"

#include <cmath>

#include "calendar/calendar_controller.h"
#include "calendar/calendar_time_texts.h"

namespace perchlight {

namespace {

using Row = CalendarDetailRow;
using Kind = CalendarDetailRow::Kind;
using Style = CalendarDetailRow::Style;

Row text(std::string key, Style style, std::string line) {
    Row row;
    row.key = std::move(key);
    row.style = style;
    row.lines = {std::move(line)};
    return row;
}

// The first line of a link row.
std::string linkTitle(const MeetingLink& link) {
    return link.provider ? "Join " + *link.provider : "Open " + link.host();
}

// Serves both the details and the links popover. Details calls it only when the event has links,
// while the links popover shows the section heading even when there are none.
void addLinks(std::vector<Row>& rows, const CalendarController& calendar, const CalendarEvent& event) {
    rows.push_back(text("links", Style::sectionTitle, "Links from this event"));
    if (calendar.isResolvingLink())
        rows.push_back(text("resolving", Style::secondaryCaption, "Checking meeting links on this computer\u2026"));
    for (const MeetingLink& link : calendar.meetingLinks(event)) {
        Row row;
        row.kind = Kind::link;
        // The key is built from the link's id and not its position, so a row keeps its identity
        // when links before it come or go.
        row.key = "link:" + link.id();
        row.lines = {linkTitle(link), link.id()};
        row.link = link;
        row.eventID = event.id;
        // While one link is being opened every link row is disabled, not just the pressed one.
        row.enabled = !calendar.isOpeningLink();
        rows.push_back(std::move(row));
    }
}

void addDetails(std::vector<Row>& rows, const CalendarController& calendar, const CalendarEvent& event,
                const CalendarTimeTexts& texts) {
    rows.push_back(text("title", Style::headline, event.title));
    rows.push_back(text("time", Style::subheadline, texts.detailTimeText(event)));
    if (const CalendarSource* source = calendar.source(event)) {
        Row row = text("calendar", Style::secondaryCaption, source->title + " \u00B7 " + source->account);
        row.kind = Kind::calendar;
        row.red = source->red;
        row.green = source->green;
        row.blue = source->blue;
        rows.push_back(std::move(row));
    }
    if (!event.location.empty()) {
        Row row = text("location", Style::subheadline, event.location);
        row.kind = Kind::location;
        rows.push_back(std::move(row));
    }
    if (!event.organizer.empty())
        rows.push_back(text("organizer", Style::subheadline, "Organizer: " + event.organizer));
    if (!event.attendees.empty()) {
        std::string names;
        for (const std::string& name : event.attendees) names += (names.empty() ? "" : ", ") + name;
        rows.push_back(text("attendees", Style::secondaryCaption, "Attendees: " + names));
    }
    // Added only when the event names a zone that differs from the user's current one, since the
    // time row above is written for the current calendar.
    if (event.timeZoneID && !isSameZone(*event.timeZoneID, calendar.currentCalendar().zoneID())) {
        rows.push_back(
            text("timeZone", Style::secondaryCaption,
                 "Event time zone: " + *event.timeZoneID + ". Times above use this computer\u2019s time zone."));
    }
    if (!calendar.meetingLinks(event).empty()) addLinks(rows, calendar, event);
    if (!event.notes.empty()) {
        Row divider;
        divider.kind = Kind::divider;
        divider.key = "divider";
        rows.push_back(std::move(divider));
        rows.push_back(text("notes", Style::notes, event.notes));
    }
}

}  // namespace

std::vector<CalendarDetailRow> calendarDetailRows(const CalendarController& calendar, const CalendarPopover& content) {
    std::vector<Row> rows;
    const auto& texts = CalendarTimeTexts::current(calendar.currentCalendar());
    // An all-day popover is about a day, so no event is looked up. For the other kinds null means
    // that the event has gone: details then says so, overlaps keeps only its heading and links
    // adds no section.
    const CalendarEvent* event =
        content.kind == CalendarPopover::Kind::allDay ? nullptr : calendar.event(content.eventID);
    switch (content.kind) {
    case CalendarPopover::Kind::details:
        if (event) {
            addDetails(rows, calendar, *event, texts);
        } else {
            rows.push_back(text("missing", Style::body, "This event is no longer available."));
        }
        break;
    case CalendarPopover::Kind::overlaps:
        rows.push_back(text("heading", Style::headline, "Overlapping events"));
        if (!event) break;
        for (const CalendarEvent& other : calendar.agenda().events) {
            const auto shared = event->overlap(other);
            if (!shared) continue;
            // Part minutes round up: an overlap of 90 seconds shows as 2 min, and one of 10
            // seconds as 1 min instead of 0.
            const auto minutes = static_cast<long long>(std::ceil(shared->duration() / 60));
            Row row;
            row.kind = Kind::overlap;
            row.key = "overlap:" + other.id;
            row.lines = {other.title, texts.timeRangeText(other),
                         "Overlap: " + texts.intervalText(*shared) + " \u00B7 " + std::to_string(minutes) + " min"};
            row.eventID = other.id;
            rows.push_back(std::move(row));
        }
        break;
    case CalendarPopover::Kind::links:
        if (event) addLinks(rows, calendar, *event);
        break;
    case CalendarPopover::Kind::allDay: {
        rows.push_back(text("heading", Style::headline, "All-day events"));
        rows.push_back(text("date", Style::subheadline, texts.fullDateText(content.day)));
        // Read once, so that every row's day label is worked out against the same moment.
        const Date now = calendar.presentationDate();
        // The strip belongs to the controller and stays valid until it is asked for another day,
        // so nothing in this loop may do that.
        for (const CalendarEvent& allDay : calendar.dayTimeline(content.day).allDay) {
            Row row;
            row.kind = Kind::allDay;
            row.key = "allDay:" + allDay.id;
            // The label follows the event's own start, so an event that began before content.day
            // is not labelled with the popover's day.
            row.lines = {allDay.title, texts.dayLabel(allDay.start, now)};
            row.eventID = allDay.id;
            rows.push_back(std::move(row));
        }
        break;
    }
    }
    if (const auto& error = calendar.linkError()) rows.push_back(text("linkError", Style::error, *error));
    return rows;
}

}  // namespace perchlight
