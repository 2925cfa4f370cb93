#include "calendardata/ical_todos.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "calendardata/day_calendar.h"
#include "calendardata/ical_component.h"
#include "calendardata/ical_line_reader.h"
#include "calendardata/ical_lines.h"
#include "calendardata/ical_plain_todo.h"
#include "calendardata/ical_unread_lines.h"
#include "calendardata/ical_zones.h"
#include "calendardata/libical_lock.h"

namespace perchlight {

namespace {

using Component = IcalComponent;

// A file's zone blocks are read once per process (see IcalZones).
Component parse(const std::string& text) { return parseIcalSharingZones(text, IcalReader::todos); }
icalcomponent* firstOf(icalcomponent* root, icalcomponent_kind kind) { return firstIcalOf(root, kind); }

Date dateOfUtc(const icaltimetype& time) {
    return Date::fromUnix(static_cast<double>(icaltime_as_timet_with_zone(time, icaltimezone_get_utc_timezone())));
}

std::optional<Date> propertyDate(icalcomponent* todo, icalproperty_kind kind, IcalZones& zones) {
    icalproperty* property = icalcomponent_get_first_property(todo, kind);
    if (!property) return std::nullopt;
    const icaltimetype time = zones.timeOf(property, todo);
    if (icaltime_is_null_time(time) || !icaltime_is_valid_time(time)) return std::nullopt;
    if (time.is_date || !time.zone) {
        // Dates and floating times stamped by other programs: read as UTC.
        return dateOfUtc(time);
    }
    return zones.instant(time);
}

std::optional<ReminderDue> dueOf(icalcomponent* todo, const std::string& localZone, IcalZones& zones) {
    icalproperty* property = icalcomponent_get_first_property(todo, ICAL_DUE_PROPERTY);
    if (!property) return std::nullopt;
    const icaltimetype time = zones.timeOf(property, todo);
    if (icaltime_is_null_time(time) || !icaltime_is_valid_time(time)) return std::nullopt;
    ReminderDateComponents components;
    components.year = time.year;
    components.month = time.month;
    components.day = time.day;
    if (time.is_date) return ReminderDue::fromComponents(components, localZone);
    if (!time.zone) {
        // Floating: the wall-clock time wherever the user is.
        components.hour = time.hour;
        components.minute = time.minute;
        components.second = time.second;
        return ReminderDue::fromComponents(components, localZone);
    }
    const Date instant = zones.instant(time);
    return ReminderDue{instant, false, instant};
}

// A time as an instant for telling occurrences apart: UTC and zoned ones
// as they are, floating ones on `zone`'s clock (the series'), else as UTC.
Date occurrenceInstant(icaltimetype t, const icaltimezone* zone, IcalZones& zones) {
    if (!t.zone && zone) t.zone = zone;
    if (!t.zone || icaltime_is_utc(t)) return dateOfUtc(t);
    return zones.instant(t);
}

// The override (a to-do of the same UID with a RECURRENCE-ID) that moved a
// repeating to-do's first occurrence (its DTSTART, else its DUE): that
// occurrence is the one it stands for. None when it is not moved.
icalcomponent* movedFirstOccurrence(icalcomponent* root, icalcomponent* todo, IcalZones& zones) {
    if (root == todo || icalcomponent_get_first_property(todo, ICAL_RECURRENCEID_PROPERTY)) return nullptr;
    if (!icalcomponent_get_first_property(todo, ICAL_RRULE_PROPERTY) &&
        !icalcomponent_get_first_property(todo, ICAL_RDATE_PROPERTY))
        return nullptr;
    icalproperty* start = icalcomponent_get_first_property(todo, ICAL_DTSTART_PROPERTY);
    if (!start) start = icalcomponent_get_first_property(todo, ICAL_DUE_PROPERTY);
    const char* uid = icalcomponent_get_uid(todo);
    if (!start || !uid) return nullptr;
    const icaltimetype first = zones.timeOf(start, todo);
    if (icaltime_is_null_time(first) || !icaltime_is_valid_time(first)) return nullptr;
    const std::string seriesUID = uid;
    for (icalcomponent* other = icalcomponent_get_first_component(root, ICAL_VTODO_COMPONENT); other;
         other = icalcomponent_get_next_component(root, ICAL_VTODO_COMPONENT)) {
        icalproperty* id = icalcomponent_get_first_property(other, ICAL_RECURRENCEID_PROPERTY);
        const char* otherUID = icalcomponent_get_uid(other);
        if (other == todo || !id || !otherUID || seriesUID != otherUID) continue;
        const icaltimetype moved = zones.timeOf(id, other);
        if (icaltime_is_null_time(moved) || !icaltime_is_valid_time(moved)) continue;
        const bool same =
            first.is_date || moved.is_date
                ? first.year == moved.year && first.month == moved.month && first.day == moved.day
                : occurrenceInstant(first, first.zone, zones) == occurrenceInstant(moved, first.zone, zones);
        if (same) return other;
    }
    return nullptr;
}

std::string text(icalcomponent* component) {
    char* raw = icalcomponent_as_ical_string_r(component);
    std::string result = raw ? raw : "";
    free(raw);
    return result;
}

icaltimetype utcTime(Date date) {
    return icaltime_from_timet_with_zone(static_cast<time_t>(std::floor(date.unixSeconds())), 0,
                                         icaltimezone_get_utc_timezone());
}

}  // namespace

std::optional<ParsedTodo> parseTodo(const std::string& fileText, const std::string& id, const std::string& listID,
                                    const std::string& localZone, std::optional<Date> fileModified) {
    // Most to-do files need no parse at all; their UTC times use libical's UTC zone.
    settleLibical();
    if (icalShortcuts())
        if (auto plain = readPlainTodo(fileText, id, listID, localZone, fileModified)) return plain;
    // As for events: the parse and what reaches libical's zones take the
    // libical lock, the rest of the file's read runs beside other readers.
    Component root = parse(fileText);
    icalcomponent* todo = firstOf(root.get(), ICAL_VTODO_COMPONENT);
    if (!todo) return std::nullopt;
    IcalZones zones(root.get(), fileText);
    ParsedTodo parsed;
    parsed.uid = icalText(icalcomponent_get_uid(todo));
    const icalproperty_status status = icalcomponent_get_status(todo);
    parsed.isCancelled = status == ICAL_STATUS_CANCELLED;
    const bool completed =
        status == ICAL_STATUS_COMPLETED || icalcomponent_get_first_property(todo, ICAL_COMPLETED_PROPERTY);
    std::optional<Date> modified = propertyDate(todo, ICAL_LASTMODIFIED_PROPERTY, zones);
    if (!modified) modified = propertyDate(todo, ICAL_DTSTAMP_PROPERTY, zones);
    if (!modified) modified = fileModified;
    // A repeating to-do stands for its first occurrence, as an override may have moved it.
    std::optional<ReminderDue> due = dueOf(todo, localZone, zones);
    if (icalcomponent* moved = movedFirstOccurrence(root.get(), todo, zones))
        if (auto movedDue = dueOf(moved, localZone, zones)) due = movedDue;
    parsed.item = ReminderItem::make(id, listID, icalText(icalcomponent_get_summary(todo)), due, completed, modified,
                                     propertyDate(todo, ICAL_CREATED_PROPERTY, zones));
    return parsed;
}

namespace {

// Whether `text` in ASCII upper case is `upper`.
bool contentsUpperIs(std::string_view text, std::string_view upper) {
    if (text.size() != upper.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i] >= 'a' && text[i] <= 'z' ? static_cast<char>(text[i] - 'a' + 'A') : text[i];
        if (c != upper[i]) return false;
    }
    return true;
}

}  // namespace

ICalendarContents icalendarContents(std::string_view fileText) {
    // The BEGIN lines tell, without a parse: this runs on every file of
    // every collection a read meets, most of them of the other kind. Only
    // a line that may start with "BEGIN" is unfolded and looked at.
    ICalendarContents contents;
    IcalEventBoundsScan bounds;
    // The parser reads a file up to its first NUL byte.
    if (std::memchr(fileText.data(), '\0', fileText.size())) bounds.refuse();
    for (IcalLineReader lines(fileText); !(contents.todo && contents.event && bounds.hasFailed()) && lines.next();) {
        bounds.contentLine(lines);
        std::string_view lead = lines.first().content;
        if (lead.empty() && lines.isFolded()) lead = lines.text();  // its first character came with a fold
        if (lead.empty() || (lead.front() != 'B' && lead.front() != 'b')) continue;
        // As IcalContentLine's name() and value() read it.
        const std::string_view text = lines.text();
        const std::size_t nameEnd = std::min(text.find_first_of(";:"), text.size());
        if (!contentsUpperIs(text.substr(0, nameEnd), "BEGIN")) continue;
        bool quoted = false;
        for (std::size_t i = nameEnd; i < text.size(); ++i) {
            if (text[i] == '"') {
                quoted = !quoted;
            } else if (text[i] == ':' && !quoted) {
                const std::string_view kind = icalTrimmed(text.substr(i + 1));
                contents.todo = contents.todo || contentsUpperIs(kind, "VTODO");
                contents.event = contents.event || contentsUpperIs(kind, "VEVENT");
                break;
            }
        }
    }
    if (contents.event) contents.eventBounds = bounds.finish();
    return contents;
}

std::string newTodoText(const ReminderDraft& draft, const std::string& uid, Date now, const std::string& localZone) {
    const LibicalLock guard;
    Component calendar(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
    icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar.get(), icalproperty_new_prodid("-//Perchlight//Reminders//EN"));
    icalcomponent* todo = icalcomponent_new(ICAL_VTODO_COMPONENT);
    const icaltimetype stamp = utcTime(now);
    icalcomponent_add_property(todo, icalproperty_new_uid(uid.c_str()));
    icalcomponent_add_property(todo, icalproperty_new_dtstamp(stamp));
    icalcomponent_add_property(todo, icalproperty_new_created(stamp));
    icalcomponent_add_property(todo, icalproperty_new_lastmodified(stamp));
    icalcomponent_add_property(todo, icalproperty_new_summary(draft.title.c_str()));
    if (!draft.notes.empty()) icalcomponent_add_property(todo, icalproperty_new_description(draft.notes.c_str()));
    icalcomponent_add_property(todo, icalproperty_new_status(ICAL_STATUS_NEEDSACTION));
    if (draft.due) {
        icaltimetype time = utcTime(draft.due->date);
        if (draft.due->isAllDay) {
            const CivilDay day = DayCalendar::inZone(localZone).civilDay(draft.due->date);
            time = icaltime_null_time();
            time.year = static_cast<int>(day.year);
            time.month = day.month;
            time.day = day.day;
            time.is_date = 1;
        }
        // DUE alone: a DTSTART equal to it breaks the rule that DUE comes
        // later, and other clients refuse such a to-do.
        icalcomponent_add_property(todo, icalproperty_new_due(time));
    }
    icalcomponent_add_component(calendar.get(), todo);
    return text(calendar.get());
}

}  // namespace perchlight
