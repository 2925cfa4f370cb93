#include "calendardata/ical_events.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>

#include "calendardata/calendar_user_addresses.h"
#include "calendardata/calendardata_log.h"
#include "calendardata/day_calendar.h"
#include "calendardata/ical_component.h"
#include "calendardata/ical_plain_event.h"
#include "calendardata/ical_series_starts.h"
#include "calendardata/ical_todos.h"
#include "calendardata/ical_unread_lines.h"
#include "calendardata/ical_zone_rules.h"
#include "calendardata/ical_zones.h"
#include "calendardata/recurrence_guard.h"
#include "core/unicode_text.h"

namespace perchlight {

namespace {

constexpr std::size_t locationLimit = 4096;
constexpr std::size_t notesLimit = 65536;
constexpr std::size_t attendeeLimit = 100;

std::string asciiLower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// "mailto:ann@example.org" → "ann@example.org".
std::string addressOf(const char* value) { return withoutMailto(icalText(value)); }

// A person's name (CN); empty when the file gives none.
std::string personName(icalproperty* person) {
    icalparameter* cn = icalproperty_get_first_parameter(person, ICAL_CN_PARAMETER);
    return cn ? icalText(icalparameter_get_cn(cn)) : std::string();
}

// Converts the times of one file: dates and floating (or unknown-zone)
// times on the user's local days, zoned times by the file's VTIMEZONE or
// the built-in zone of that name, each resolved once for every file.
struct TimeReader {
    DayCalendar local;
    IcalZones* zones;

    static CivilDay dayOf(const icaltimetype& t) { return {t.year, t.month, t.day}; }

    Date instant(const icaltimetype& t) const {
        if (t.is_date) return local.startOfDay(dayOf(t));
        if (t.zone) return zones->instant(t);
        return local.instantOf(dayOf(t), t.hour * 3600.0 + t.minute * 60.0 + t.second);
    }
};

icaltimetype propertyTime(icalcomponent* component, icalproperty_kind kind, const TimeReader& times) {
    icalproperty* property = icalcomponent_get_first_property(component, kind);
    if (!property) return icaltime_null_time();
    const icaltimetype time = times.zones->timeOf(property, component);
    if (icaltime_is_null_time(time) || !icaltime_is_valid_time(time)) return icaltime_null_time();
    return time;
}

// How long each occurrence lasts: whole days for an all-day event (its end
// exclusive), else seconds.
struct Span {
    bool allDay = false;
    long long days = 0;
    double seconds = 0;
};

std::optional<Span> spanOf(icalcomponent* event, const icaltimetype& start, const TimeReader& times) {
    Span span;
    span.allDay = start.is_date != 0;
    const icaltimetype end = propertyTime(event, ICAL_DTEND_PROPERTY, times);
    if (!icaltime_is_null_time(end)) {
        if (span.allDay) {
            span.days = daysBetween(TimeReader::dayOf(start), TimeReader::dayOf(end));
        } else {
            span.seconds = times.instant(end).since(times.instant(start));
        }
    } else if (icalproperty* lasts = icalcomponent_get_first_property(event, ICAL_DURATION_PROPERTY)) {
        // Read as icalcomponent_get_duration would (nothing beside a DTEND),
        // which would read that DTEND again with its zone, unlocked.
        const icaldurationtype duration = icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY)
                                              ? icaldurationtype_null_duration()
                                              : icalproperty_get_duration(lasts);
        const double seconds = static_cast<double>(icaldurationtype_as_int(duration));
        if (span.allDay) span.days = static_cast<long long>(std::floor(seconds / 86400));
        else span.seconds = seconds;
    } else {
        span.days = span.allDay ? 1 : 0;  // a date alone lasts its day; a time alone, no time
    }
    if (span.days < 0 || span.seconds < 0) return std::nullopt;  // ends before it starts
    return span;
}

// One event component's occurrence at `start` (a wall time of its DTSTART's kind).
struct Occurrence {
    Date start;
    Date end;
};

Occurrence occurrenceAt(const icaltimetype& start, const Span& span, const TimeReader& times) {
    const Date begin = times.instant(start);
    if (span.allDay) return {begin, times.local.startOfDay(addingDays(TimeReader::dayOf(start), span.days))};
    return {begin, begin.adding(span.seconds)};
}

bool overlaps(const Occurrence& o, const DateInterval& interval) {
    return eventOccurrenceMeets(o.start, o.end, interval);
}

// A file's series times: TZIDs by the file's VTIMEZONE blocks (else the
// built-in zone of that name), compared as instants on the user's clock.
class FolderSeriesClock : public SeriesClock {
public:
    FolderSeriesClock(icalcomponent* event, const icaltimetype& dtstart, const TimeReader& times)
        : event_(event), dtstart_(dtstart), times_(times) {}

    icaltimetype zoned(icalproperty* property, icaltimetype t) const override {
        if (icaltime_is_null_time(t) || t.is_date || t.zone || icaltime_is_utc(t)) return t;
        if (icalparameter* tzid = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER)) {
            // None for a bare event, which has no calendar above it.
            t.zone = times_.zones->zoneNamed(icalcomponent_get_parent(event_), icalparameter_get_tzid(tzid));
        }
        return t;
    }
    double scale(const icaltimetype& t) const override { return times_.instant(t).sinceReference; }
    long long wallOnStartClock(const icaltimetype& t) const override {
        return t.is_date ? icalWallSeconds(t) : wallOf(times_.instant(t));
    }
    // The instant on the event's own clock: its zone's, else the user's.
    long long wallOf(Date instant) const {
        if (!dtstart_.is_date && dtstart_.zone)
            return icalWallSeconds(times_.zones->wallTime(instant, const_cast<icaltimezone*>(dtstart_.zone)));
        return static_cast<long long>(std::floor(instant.unixSeconds())) + times_.local.utcOffsetSeconds(instant);
    }

private:
    icalcomponent* event_;
    icaltimetype dtstart_;
    const TimeReader& times_;
};

// The start times of a master event's instances, in no particular order:
// its RRULEs stepped within the guard's budget (to the interval end and the
// occurrence cap), with DTSTART and RDATEs, less EXDATEs (seriesStarts).
std::vector<icaltimetype> instanceStarts(icalcomponent* event, const icaltimetype& dtstart, const Span& span,
                                         const TimeReader& times, const DateInterval& interval,
                                         const CancellationToken& cancellation) {
    const FolderSeriesClock clock(event, dtstart, times);
    std::vector<icaltimetype> ruleStarts;
    const auto withStartKind = [&](icaltimetype t) {
        t.is_date = dtstart.is_date;
        if (!t.is_date) t.zone = dtstart.zone;
        return t;
    };
    // The window on the event's own clock, widened by one occurrence's
    // length (and an hour for a daylight-saving change) before it.
    const double length = span.allDay ? static_cast<double>(span.days) * 86400 : span.seconds;
    icaltimetype from = icalWallTime(clock.wallOf(interval.start) - static_cast<long long>(std::ceil(length)) - 3600);
    icaltimetype to = icalWallTime(clock.wallOf(interval.end) + 3600);
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_RRULE_PROPERTY)) {
        if (cancellation.isCancelled()) break;
        icalrecurrencetype rule = icalproperty_get_rrule(p);
        icaltimetype first = dtstart;
        if (!first.is_date && first.zone) {
            // Step on the event's own clock: with a zone, libical converts
            // every step to UTC to compare it with UNTIL, working the zone
            // out again for every file.
            if (!icaltime_is_null_time(rule.until) && !rule.until.is_date && rule.until.zone)
                rule.until = times.zones->wallTime(times.instant(rule.until), const_cast<icaltimezone*>(first.zone));
            first.zone = nullptr;
        }
        // A rule that is refused adds nothing: the event shows at DTSTART.
        const GuardedOccurrences stepped =
            guardedRuleOccurrences(rule, first, from, to, maxOccurrencesPerEvent * 4, cancellation);
        if (stepped.refused && !cancellation.isCancelled()) {
            char* written = icalrecurrencetype_as_string_r(&rule);
            qCDebug(calendarDataLog()) << "repeat rule never matches or runs past its budget, shown at its start:"
                                       << (written ? written : "");
            free(written);
        }
        std::size_t inInterval = 0;
        for (icaltimetype t : stepped.starts) {
            t = withStartKind(t);
            const Occurrence o = occurrenceAt(t, span, times);
            if (!overlaps(o, interval)) continue;
            ruleStarts.push_back(t);
            if (++inInterval >= maxOccurrencesPerEvent) break;
        }
    }
    return seriesStarts(event, dtstart, std::move(ruleStarts), clock);
}

// The fields every occurrence of the component shares.
CalendarEventFields partsOf(icalcomponent* event, const icaltimetype& dtstart, const EventReading& reading,
                            const std::string& uid) {
    CalendarEventFields parts;
    parts.calendarID = reading.calendarID;
    parts.externalID = uid;
    parts.title = icalText(icalcomponent_get_summary(event));
    if (icalproperty* transp = icalcomponent_get_first_property(event, ICAL_TRANSP_PROPERTY))
        parts.isFree = icalproperty_get_transp(transp) == ICAL_TRANSP_TRANSPARENT;
    parts.isCancelled = icalcomponent_get_status(event) == ICAL_STATUS_CANCELLED;
    parts.location = unicode::prefixGraphemes(icalText(icalcomponent_get_location(event)), locationLimit);
    parts.notes = unicode::prefixGraphemes(icalText(icalcomponent_get_description(event)), notesLimit);
    if (icalproperty* url = icalcomponent_get_first_property(event, ICAL_URL_PROPERTY)) {
        const QUrl parsed(QString::fromStdString(icalText(icalproperty_get_url(url))), QUrl::StrictMode);
        if (parsed.isValid() && !parsed.isEmpty()) parts.url = parsed;
    }
    if (icalproperty* organizer = icalcomponent_get_first_property(event, ICAL_ORGANIZER_PROPERTY))
        parts.organizer = personName(organizer);
    std::set<std::string> mine;
    for (const std::string& address : reading.userAddresses) mine.insert(asciiLower(address));
    std::size_t attendees = 0;
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_ATTENDEE_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_ATTENDEE_PROPERTY)) {
        // Every attendee counts for the user's answer; of the first ones,
        // those with a name are listed.
        if (!parts.isDeclined && mine.count(asciiLower(addressOf(icalproperty_get_attendee(p))))) {
            icalparameter* status = icalproperty_get_first_parameter(p, ICAL_PARTSTAT_PARAMETER);
            parts.isDeclined = status && icalparameter_get_partstat(status) == ICAL_PARTSTAT_DECLINED;
        }
        if (attendees++ < attendeeLimit) {
            std::string name = personName(p);
            if (!name.empty()) parts.attendees.push_back(std::move(name));
        }
    }
    if (!dtstart.is_date) {
        if (icalproperty* start = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY))
            if (icalparameter* tzid = icalproperty_get_first_parameter(start, ICAL_TZID_PARAMETER);
                tzid && dtstart.zone)
                parts.timeZoneID = icalText(icalparameter_get_tzid(tzid));
        if (!parts.timeZoneID && dtstart.zone == icaltimezone_get_utc_timezone()) parts.timeZoneID = "UTC";
    }
    return parts;
}

CalendarEvent eventOf(CalendarEventFields fields, const Occurrence& o, bool allDay, Date occurrenceStart,
                      const std::string& keySuffix = {}) {
    fields.id = fields.calendarID + "|" + fields.externalID.value_or("") + keySuffix + "|" +
                secondsText(occurrenceStart.sinceReference);
    fields.start = o.start;
    fields.end = o.end;
    fields.occurrenceStart = occurrenceStart;
    fields.isAllDay = allDay;
    return makeCalendarEvent(std::move(fields));
}

// The components of one UID: the master (if any) and its overrides. A
// further component with the same UID and no RECURRENCE-ID (which exports
// hold, against the standard) is an event of its own, keyed by its place in
// the file, so each read gives it the same id.
struct EventGroup {
    icalcomponent* master = nullptr;
    std::vector<icalcomponent*> overrides;
    std::string uid;
    std::string keySuffix;
};

}  // namespace

std::optional<std::vector<CalendarEvent>> readEventOccurrences(const std::string& text, const EventReading& reading,
                                                               const CancellationToken& cancellation) {
    // A plain event's UTC times use libical's UTC zone, filled on first use.
    settleLibical();
    if (icalShortcuts())
        if (auto plain = readPlainEvent(text, reading)) return plain;
    // One file's libical objects stay on this thread; the parse and what
    // reaches libical's zones take the libical lock, and the zones files
    // share guard themselves, so the rest of a read runs beside the others.
    IcalComponent root = parseIcalSharingZones(text, IcalReader::events);
    if (!firstIcalOf(root.get(), ICAL_VEVENT_COMPONENT)) return std::nullopt;
    IcalZones zones(root.get(), text);
    const TimeReader times{DayCalendar::inZone(reading.localZone), &zones};

    std::map<std::string, EventGroup> groups;
    std::size_t index = 0;
    const auto add = [&](icalcomponent* event) {
        const char* rawUID = icalcomponent_get_uid(event);
        const std::string uid = rawUID && *rawUID ? icalText(rawUID) : reading.fallbackUID;
        EventGroup& group = groups[uid];
        group.uid = uid;
        const std::size_t place = index++;
        if (icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY)) {
            group.overrides.push_back(event);
        } else if (!group.master) {
            group.master = event;
        } else {
            const std::string suffix = "#" + std::to_string(place);
            EventGroup& another = groups[uid + '\0' + suffix];
            another.master = event;
            another.uid = uid;
            another.keySuffix = suffix;
        }
    };
    if (icalcomponent_isa(root.get()) == ICAL_VEVENT_COMPONENT) {
        add(root.get());
    } else {
        for (icalcomponent* e = icalcomponent_get_first_component(root.get(), ICAL_VEVENT_COMPONENT); e;
             e = icalcomponent_get_next_component(root.get(), ICAL_VEVENT_COMPONENT))
            add(e);
    }

    std::vector<CalendarEvent> events;
    for (const auto& [key, group] : groups) {
        if (cancellation.isCancelled()) break;
        const std::string& uid = group.uid;
        // Each override stands for the instance its RECURRENCE-ID names.
        std::set<double> replaced;
        for (icalcomponent* override : group.overrides) {
            const icaltimetype id = propertyTime(override, ICAL_RECURRENCEID_PROPERTY, times);
            const icaltimetype start = propertyTime(override, ICAL_DTSTART_PROPERTY, times);
            if (icaltime_is_null_time(id) || icaltime_is_null_time(start)) continue;
            const Date occurrence = times.instant(id);
            replaced.insert(occurrence.sinceReference);
            const auto span = spanOf(override, start, times);
            if (!span) continue;
            const Occurrence o = occurrenceAt(start, *span, times);
            if (!overlaps(o, reading.interval)) continue;
            events.push_back(eventOf(partsOf(override, start, reading, uid), o, span->allDay, occurrence));
        }
        if (!group.master) continue;
        const icaltimetype dtstart = propertyTime(group.master, ICAL_DTSTART_PROPERTY, times);
        if (icaltime_is_null_time(dtstart)) continue;
        const auto span = spanOf(group.master, dtstart, times);
        if (!span) continue;
        const CalendarEventFields parts = partsOf(group.master, dtstart, reading, uid);
        std::vector<Occurrence> found;
        for (const icaltimetype& start :
             instanceStarts(group.master, dtstart, *span, times, reading.interval, cancellation)) {
            const Occurrence o = occurrenceAt(start, *span, times);
            if (replaced.count(o.start.sinceReference) || !overlaps(o, reading.interval)) continue;
            found.push_back(o);
        }
        std::sort(found.begin(), found.end(), [](const Occurrence& a, const Occurrence& b) {
            return a.start.sinceReference < b.start.sinceReference;
        });
        found.erase(std::unique(found.begin(), found.end(),
                                [](const Occurrence& a, const Occurrence& b) {
                                    return a.start.sinceReference == b.start.sinceReference;
                                }),
                    found.end());
        if (found.size() > maxOccurrencesPerEvent) found.resize(maxOccurrencesPerEvent);
        for (const Occurrence& o : found) events.push_back(eventOf(parts, o, span->allDay, o.start, group.keySuffix));
    }
    return events;
}

CalendarEventFields eventFieldsOf(const LibicalLocked&, icalcomponent* event, const icaltimetype& dtstart,
                                  const EventReading& reading, const std::string& uid) {
    return partsOf(event, dtstart, reading, uid);
}

}  // namespace perchlight
