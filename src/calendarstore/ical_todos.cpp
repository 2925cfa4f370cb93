/*
 * Reads and rewrites the single to-do of an iCalendar text through libical. Each entry point takes
 * the shared lock, parses the text into a tree of its own (or builds one), works on the first
 * VTODO and turns the tree back into text or records. The input string is never changed, so giving
 * up halfway simply discards the tree. The helpers in the unnamed namespace call libical without
 * locking and count on their caller to hold the lock.
 */
#include "calendarstore/ical_todos.h"

#include <cmath>
#include <cstdlib>
#include <memory>

#include "calendarstore/ical_component.h"
#include "core/day_calendar.h"

namespace perchlight {

namespace {

using Component = IcalComponent;

Component parse(const std::string& text) { return parseIcal(text); }
icalcomponent* firstOf(icalcomponent* root, icalcomponent_kind kind) { return firstIcalOf(root, kind); }

// Reads the clock fields as UTC whatever zone the value carries; a bare date comes out as midnight
// UTC.
Date dateOfUtc(const icaltimetype& time) {
    return Date::fromUnix(static_cast<double>(icaltime_as_timet_with_zone(time, icaltimezone_get_utc_timezone())));
}

std::optional<Date> propertyDate(icalcomponent* todo, icalproperty_kind kind) {
    icalproperty* property = icalcomponent_get_first_property(todo, kind);
    if (!property) return std::nullopt;
    const icaltimetype time = icalproperty_get_datetime_with_component(property, todo);
    // A malformed stamp counts as a missing one, so parseTodo goes on to its next fallback.
    if (icaltime_is_null_time(time) || !icaltime_is_valid_time(time)) return std::nullopt;
    if (time.is_date || !time.zone) {
        // Dates and floating times stamped by other programs: read as UTC.
        return dateOfUtc(time);
    }
    return Date::fromUnix(static_cast<double>(icaltime_as_timet_with_zone(time, time.zone)));
}

// A DUE comes in three forms: a date, a floating time, and a time tied to a zone. The first two
// are kept as calendar components read in `localZone`; the third is a fixed instant, which
// `localZone` does not affect.
std::optional<ReminderDue> dueOf(icalcomponent* todo, const std::string& localZone) {
    icalproperty* property = icalcomponent_get_first_property(todo, ICAL_DUE_PROPERTY);
    if (!property) return std::nullopt;
    const icaltimetype time = icalproperty_get_datetime_with_component(property, todo);
    if (icaltime_is_null_time(time) || !icaltime_is_valid_time(time)) return std::nullopt;
    ReminderDateComponents components;
    components.year = time.year;
    components.month = time.month;
    components.day = time.day;
    // Returning before the hour, minute and second are set leaves components that name a day and
    // no time.
    if (time.is_date) return ReminderDue::fromComponents(components, localZone);
    if (!time.zone) {
        // Floating: the wall-clock time wherever the user is.
        components.hour = time.hour;
        components.minute = time.minute;
        components.second = time.second;
        return ReminderDue::fromComponents(components, localZone);
    }
    const Date instant = Date::fromUnix(static_cast<double>(icaltime_as_timet_with_zone(time, time.zone)));
    return ReminderDue{instant, false, instant};
}

// Removes each property of this kind before adding the new one, so duplicates in the file collapse
// into one. The search restarts from the first match each time because removal would upset a
// running iteration. A removed property no longer belongs to the component and must be freed here;
// the replacement belongs to the component from then on.
void replaceProperty(icalcomponent* component, icalproperty_kind kind, icalproperty* replacement) {
    while (icalproperty* old = icalcomponent_get_first_property(component, kind)) {
        icalcomponent_remove_property(component, old);
        icalproperty_free(old);
    }
    icalcomponent_add_property(component, replacement);
}

// The `_r` call hands over a buffer that must be freed here. A null result becomes an empty
// string.
std::string text(icalcomponent* component) {
    char* raw = icalcomponent_as_ical_string_r(component);
    std::string result = raw ? raw : "";
    free(raw);
    return result;
}

// The first occurrence of the rule strictly after `from`, counting from `from`.
std::optional<icaltimetype> nextOccurrence(const icalrecurrencetype& recurrence, const icaltimetype& from) {
    // The iterator starts at `from`, which is usually its own first result, hence the strict
    // comparison below. For FREQ=WEEKLY from 2 March it yields 2 March, which is passed over, then
    // 9 March, which is returned.
    icalrecur_iterator* iterator = icalrecur_iterator_new(recurrence, from);
    if (!iterator) {
        icalerror_clear_errno();
        return std::nullopt;
    }
    std::optional<icaltimetype> found;
    // The cap keeps a rule from holding the lock without end; reaching it gives the same empty
    // result as a rule that has run out through COUNT or UNTIL.
    for (int step = 0; step < 100000; ++step) {
        icaltimetype next = icalrecur_iterator_next(iterator);
        if (icaltime_is_null_time(next)) break;
        // With the same zone and date flag as `from`, the comparison sets like against like.
        next.zone = from.zone;
        next.is_date = from.is_date;
        if (icaltime_compare(next, from) > 0) {
            found = next;
            break;
        }
    }
    icalrecur_iterator_free(iterator);
    icalerror_clear_errno();
    return found;
}

// Rounds down to whole seconds, the finest iCalendar can write. A plain cast would round times
// before 1970 up: -0.5 must become -1, not 0.
icaltimetype utcTime(Date date) {
    return icaltime_from_timet_with_zone(static_cast<time_t>(std::floor(date.unixSeconds())), 0,
                                         icaltimezone_get_utc_timezone());
}

}  // namespace

// Created on first use, which the language makes safe between threads. The mutex is not recursive:
// a thread that already holds it must not call parseTodo or the other public functions below.
std::mutex& libicalLock() {
    static std::mutex lock;
    return lock;
}

std::optional<ParsedTodo> parseTodo(const std::string& fileText, const std::string& id, const std::string& listID,
                                    const std::string& localZone, std::optional<Date> fileModified) {
    std::lock_guard guard(libicalLock());
    Component root = parse(fileText);
    icalcomponent* todo = firstOf(root.get(), ICAL_VTODO_COMPONENT);
    if (!todo) return std::nullopt;
    ParsedTodo parsed;
    if (const char* uid = icalcomponent_get_uid(todo)) parsed.uid = uid;
    const icalproperty_status status = icalcomponent_get_status(todo);
    parsed.isCancelled = status == ICAL_STATUS_CANCELLED;
    // Either sign is enough: a to-do with a COMPLETED date reads as completed even when its STATUS
    // says otherwise.
    const bool completed =
        status == ICAL_STATUS_COMPLETED || icalcomponent_get_first_property(todo, ICAL_COMPLETED_PROPERTY);
    // The to-do's own stamps come before the file's time, and the result stays empty when all
    // three are absent.
    std::optional<Date> modified = propertyDate(todo, ICAL_LASTMODIFIED_PROPERTY);
    if (!modified) modified = propertyDate(todo, ICAL_DTSTAMP_PROPERTY);
    if (!modified) modified = fileModified;
    const char* summary = icalcomponent_get_summary(todo);
    parsed.item = ReminderItem::make(id, listID, summary ? summary : "", dueOf(todo, localZone), completed, modified,
                                     propertyDate(todo, ICAL_CREATED_PROPERTY));
    return parsed;
}

ICalendarContents icalendarContents(const std::string& fileText) {
    std::lock_guard guard(libicalLock());
    Component root = parse(fileText);
    return {firstOf(root.get(), ICAL_VTODO_COMPONENT) != nullptr, firstOf(root.get(), ICAL_VEVENT_COMPONENT) != nullptr};
}

std::optional<std::string> completedTodoText(const std::string& fileText, Date now) {
    std::lock_guard guard(libicalLock());
    Component root = parse(fileText);
    icalcomponent* todo = firstOf(root.get(), ICAL_VTODO_COMPONENT);
    if (!todo) return std::nullopt;
    // One stamp serves COMPLETED, LAST-MODIFIED and DTSTAMP, so they agree to the second.
    const icaltimetype stamp = utcTime(now);
    icalcomponent_set_status(todo, ICAL_STATUS_COMPLETED);
    replaceProperty(todo, ICAL_COMPLETED_PROPERTY, icalproperty_new_completed(stamp));
    replaceProperty(todo, ICAL_PERCENTCOMPLETE_PROPERTY, icalproperty_new_percentcomplete(100));
    replaceProperty(todo, ICAL_LASTMODIFIED_PROPERTY, icalproperty_new_lastmodified(stamp));
    replaceProperty(todo, ICAL_DTSTAMP_PROPERTY, icalproperty_new_dtstamp(stamp));
    // The search covers the to-do's own properties, not those of nested or neighbouring
    // components, so the RRULEs inside a VTIMEZONE stay.
    while (icalproperty* rule = icalcomponent_get_first_property(todo, ICAL_RRULE_PROPERTY)) {
        icalcomponent_remove_property(todo, rule);
        icalproperty_free(rule);
    }
    return text(root.get());
}

std::optional<std::string> nextTodoInSeriesText(const std::string& fileText, const std::string& uid, Date now) {
    std::lock_guard guard(libicalLock());
    Component root = parse(fileText);
    icalcomponent* todo = firstOf(root.get(), ICAL_VTODO_COMPONENT);
    // A missing to-do and a to-do without a rule both end in the same empty result.
    icalproperty* rule = todo ? icalcomponent_get_first_property(todo, ICAL_RRULE_PROPERTY) : nullptr;
    if (!rule) return std::nullopt;
    const icalrecurrencetype recurrence = icalproperty_get_rrule(rule);
    bool moved = false;
    // Each date moves along the rule from itself, as todoman does.
    for (icalproperty_kind kind : {ICAL_DUE_PROPERTY, ICAL_DTSTART_PROPERTY}) {
        // With FREQ=WEEKLY, a DTSTART of 2 March and a DUE of 4 March become 9 and 11 March. A
        // date that is absent or unreadable is skipped and the other can still move.
        icalproperty* property = icalcomponent_get_first_property(todo, kind);
        if (!property) continue;
        const icaltimetype from = icalproperty_get_datetime_with_component(property, todo);
        if (icaltime_is_null_time(from) || !icaltime_is_valid_time(from)) continue;
        const auto next = nextOccurrence(recurrence, from);
        // DUE may already have moved in the tree when DTSTART finds no next date; returning here
        // drops both changes.
        if (!next) return std::nullopt;  // the series has ended
        icaltimetype value = *next;
        value.zone = nullptr;  // the property keeps its own TZID
        if (kind == ICAL_DUE_PROPERTY) {
            icalproperty_set_due(property, value);
        } else {
            icalproperty_set_dtstart(property, value);
        }
        moved = true;
    }
    if (!moved) return std::nullopt;
    const icaltimetype stamp = utcTime(now);
    icalcomponent_set_uid(todo, uid.c_str());
    replaceProperty(todo, ICAL_DTSTAMP_PROPERTY, icalproperty_new_dtstamp(stamp));
    // The copy stands as an open to-do of its own, so it must not carry a completion date, nor a
    // RECURRENCE-ID marking it as one instance of another.
    for (icalproperty_kind kind : {ICAL_COMPLETED_PROPERTY, ICAL_RECURRENCEID_PROPERTY}) {
        while (icalproperty* old = icalcomponent_get_first_property(todo, kind)) {
            icalcomponent_remove_property(todo, old);
            icalproperty_free(old);
        }
    }
    // Other statuses are carried over as they are.
    if (icalcomponent_get_status(todo) == ICAL_STATUS_COMPLETED) icalcomponent_set_status(todo, ICAL_STATUS_NEEDSACTION);
    return text(root.get());
}

std::string newTodoText(const ReminderDraft& draft, const std::string& uid, Date now, const std::string& localZone) {
    std::lock_guard guard(libicalLock());
    Component calendar(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
    icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar.get(), icalproperty_new_prodid("-//Perchlight//Reminders//EN"));
    // Not owned by `calendar` until it is added at the end.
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
        const DayCalendar days = DayCalendar::inZone(localZone);
        // The day is taken in the user's zone: 23:30 UTC on 9 March is already 10 March in Berlin.
        const CivilDay day = days.civilDay(draft.due->date);
        icaltimetype time = icaltime_null_time();
        time.year = static_cast<int>(day.year);
        time.month = day.month;
        time.day = day.day;
        time.is_date = draft.due->isAllDay ? 1 : 0;
        icaltimezone* zone = draft.due->isAllDay ? nullptr : icaltimezone_get_builtin_timezone(localZone.c_str());
        if (!draft.due->isAllDay) {
            // Local time is written only if libical has rules for the zone and DayCalendar knows
            // it too. UTC itself needs no TZID and takes the other branch.
            if (zone && zone != icaltimezone_get_utc_timezone() && days.isKnownZone()) {
                // The wall clock in the user's zone, named by its plain IANA id,
                // with the zone's rules beside it for readers without them.
                const int seconds = static_cast<int>(std::floor(days.secondsIntoDay(draft.due->date)));
                // 52200 seconds into the day gives 14:30:00.
                time.hour = seconds / 3600;
                time.minute = seconds / 60 % 60;
                time.second = seconds % 60;
            } else {
                // Clearing the zone also skips the TZID and VTIMEZONE below. The whole value is
                // replaced, day included, because the UTC day can differ from the local one.
                zone = nullptr;
                time = utcTime(draft.due->date);
            }
        }
        icalproperty* due = icalproperty_new_due(time);
        icalproperty* start = icalproperty_new_dtstart(time);
        if (zone) {
            // Each property owns its parameter, so the two cannot share one.
            icalproperty_add_parameter(due, icalparameter_new_tzid(localZone.c_str()));
            icalproperty_add_parameter(start, icalparameter_new_tzid(localZone.c_str()));
            // The original component belongs to libical's built-in zone, so the calendar gets a
            // clone. Its TZID is rewritten to match the parameters above, since readers pair the
            // two by that id.
            icalcomponent* rules = icalcomponent_new_clone(icaltimezone_get_component(zone));
            replaceProperty(rules, ICAL_TZID_PROPERTY, icalproperty_new_tzid(localZone.c_str()));
            icalcomponent_add_component(calendar.get(), rules);
        }
        icalcomponent_add_property(todo, start);
        icalcomponent_add_property(todo, due);
    }
    icalcomponent_add_component(calendar.get(), todo);
    return text(calendar.get());
}

}  // namespace perchlight
