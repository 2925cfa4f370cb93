/*
 * Reads a calendar file holding a single one-off event straight from its text, and gives the file
 * up at the first thing that might be read another way. readPlainEvent first walks the lines with
 * a small state machine and only gathers them as written, then parses and checks each gathered
 * line, and last resolves the times and builds the event. The order matters: a TZID can be matched
 * only once the zone block is known, and no record is built before the lines gathered for it have
 * passed. The parsed properties are views into the gathered strings, so those strings must stay in
 * place until the event is built.
 */
#include "calendardata/ical_plain_event.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include <QString>

#include "calendardata/calendar_user_addresses.h"
#include "calendardata/day_calendar.h"
#include "calendardata/ical_component.h"
#include "calendardata/ical_line_reader.h"
#include "calendardata/ical_plain_todo.h"
#include "calendardata/ical_unread_lines.h"
#include "calendardata/ical_zone_rules.h"
#include "calendardata/ical_zones.h"
#include "core/unicode_text.h"

namespace perchlight {

namespace {

constexpr std::size_t plainEventLocationLimit = 4096;
constexpr std::size_t plainEventNotesLimit = 65536;
// Counts ATTENDEE lines, not names kept: one without a CN uses up a place too.
constexpr std::size_t plainEventAttendeeLimit = 100;

// Changes ASCII letters only and ignores the locale, so the bytes of UTF-8 characters pass
// unchanged and the length stays the same.
char plainEventUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string plainEventUpperText(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) c = plainEventUpper(c);
    return upper;
}

std::string plainEventLower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// libical trims the blanks around a value: a text or parameter with them
// is left to it.
bool plainEventHasBlankEnds(std::string_view value) {
    // The cast is needed because isspace is undefined for a negative char, which a UTF-8 byte can
    // be where char is signed.
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    return !value.empty() && (blank(value.front()) || blank(value.back()));
}

// One content line read by the event reader: its name in upper case, its
// parameters (names in upper case, values without their quotes) and its value.
struct PlainEventParameter {
    std::string name;
    // A view into the line the property was parsed from, which must outlive it; the name is a copy
    // because its case is changed.
    std::string_view value;
    bool quoted = false;
};

struct PlainEventProperty {
    std::vector<PlainEventParameter> parameters;
    std::string_view value;

    // The name must be given in upper case. The first match is the only one, as
    // plainEventPropertyOf refuses a repeated parameter.
    std::optional<std::string_view> parameter(std::string_view name) const {
        for (const PlainEventParameter& p : parameters)
            if (p.name == name) return p.value;
        return std::nullopt;
    }
};

// The parameters and value of a line whose name ends at `nameEnd`; none for
// anything a parser might read another way: a quote left open or inside an
// unquoted value, a comma or a caret in a value, a name of odd characters,
// the same parameter twice.
std::optional<PlainEventProperty> plainEventPropertyOf(std::string_view line, std::size_t nameEnd) {
    PlainEventProperty property;
    std::size_t at = nameEnd;
    while (at < line.size() && line[at] == ';') {
        // Steps over the semicolon. In "DTSTART;VALUE=DATE:20240301" the name ends at 7, the
        // parameter name runs from 8 to the equals sign at 13, and its value from 14 to the colon
        // at 18.
        const std::size_t nameStart = ++at;
        while (at < line.size() && (std::isalnum(static_cast<unsigned char>(line[at])) || line[at] == '-')) ++at;
        if (at == nameStart || at >= line.size() || line[at] != '=') return std::nullopt;
        std::string name = plainEventUpperText(line.substr(nameStart, at - nameStart));
        ++at;
        std::string_view value;
        const bool quoted = at < line.size() && line[at] == '"';
        if (quoted) {
            const std::size_t close = line.find('"', at + 1);
            if (close == std::string_view::npos) return std::nullopt;
            value = line.substr(at + 1, close - at - 1);
            at = close + 1;
            // After a closing quote only another parameter or the value may follow, so CN="Ann"x:
            // is refused.
            if (at >= line.size() || (line[at] != ';' && line[at] != ':')) return std::nullopt;
        } else {
            const std::size_t valueStart = at;
            while (at < line.size() && line[at] != ';' && line[at] != ':') ++at;
            value = line.substr(valueStart, at - valueStart);
            // Only an unquoted value is refused for a comma, which could separate several values.
            // Between quotes a comma, semicolon or colon is plain text.
            if (value.find_first_of("\",") != std::string_view::npos) return std::nullopt;
        }
        // A caret starts an escape in the RFC 6868 encoding of parameter values, with or without
        // quotes, and nothing here decodes it.
        if (value.find('^') != std::string_view::npos || plainEventHasBlankEnds(value)) return std::nullopt;
        if (property.parameter(name)) return std::nullopt;
        property.parameters.push_back({std::move(name), value, quoted});
    }
    if (at >= line.size() || line[at] != ':') return std::nullopt;
    property.value = line.substr(at + 1);
    // An empty value passes; whether it is acceptable is for the caller to decide.
    if (plainEventHasBlankEnds(property.value)) return std::nullopt;
    return property;
}

bool plainEventOneOf(std::string_view value, std::initializer_list<std::string_view> known) {
    for (const std::string_view k : known)
        if (value == k) return true;
    return false;
}

// Whether each parameter is one the property's reading knows, with a value
// libical reads as written; X- parameters are kept aside by every reader.
bool plainEventParametersKnown(const PlainEventProperty& property, std::string_view name) {
    for (const auto& [key, value, quoted] : property.parameters) {
        // A bare "X-" has no name after the prefix and falls through to be refused as unknown.
        if (key.size() > 2 && key[0] == 'X' && key[1] == '-') continue;
        // A keyword in quotes is read as text, if at all.
        if (quoted && plainEventOneOf(key, {"VALUE", "CUTYPE", "ROLE", "RSVP", "PARTSTAT"})) return false;
        // Stays false for a property without a branch below, so UID, DURATION, TRANSP and STATUS
        // accept X- parameters alone.
        bool known = false;
        if (name == "DTSTART" || name == "DTEND") {
            // Any TZID passes at this point; plainEventTimeOf compares it with the zone block.
            known = key == "TZID" || (key == "VALUE" && plainEventOneOf(value, {"DATE", "DATE-TIME"}));
        } else if (name == "SUMMARY" || name == "LOCATION" || name == "DESCRIPTION") {
            known = key == "LANGUAGE" || key == "ALTREP";
        } else if (name == "URL") {
            known = key == "VALUE" && value == "URI";
        } else if (name == "ORGANIZER" || name == "ATTENDEE") {
            // The keys in the first list may carry any text. The keyword keys need one of the
            // listed spellings in upper case, so PARTSTAT=accepted leaves the file to libical.
            known =
                plainEventOneOf(key, {"CN", "EMAIL", "SENT-BY", "DIR", "LANGUAGE", "SCHEDULE-STATUS"}) ||
                (key == "CUTYPE" && plainEventOneOf(value, {"INDIVIDUAL", "GROUP", "RESOURCE", "ROOM", "UNKNOWN"})) ||
                (key == "ROLE" &&
                 plainEventOneOf(value, {"CHAIR", "REQ-PARTICIPANT", "OPT-PARTICIPANT", "NON-PARTICIPANT"})) ||
                (key == "RSVP" && plainEventOneOf(value, {"TRUE", "FALSE"})) ||
                (key == "PARTSTAT" && plainEventOneOf(value, {"NEEDS-ACTION", "ACCEPTED", "DECLINED", "TENTATIVE",
                                                              "DELEGATED", "COMPLETED", "IN-PROCESS"}));
        }
        if (!known) return false;
    }
    return true;
}

// A text value as libical unescapes it; none for an escape it reads some
// other way.
std::optional<std::string> plainEventText(std::string_view value) {
    std::string text;
    text.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\') {
            text.push_back(value[i]);
            continue;
        }
        // Moves onto the escaped character, and the loop's own step then moves past it: "a\,b"
        // gives "a,b". A backslash at the very end has nothing to escape and is refused.
        if (++i == value.size()) return std::nullopt;
        switch (value[i]) {
        case '\\':
        case ';':
        case ',': text.push_back(value[i]); break;
        case 'n':
        case 'N': text.push_back('\n'); break;
        default: return std::nullopt;
        }
    }
    return text;
}

// "PT1H30M", "P1D", "-P2W" and the like, in seconds; none for any other
// spelling, or one too long to count in the seconds libical counts in.
std::optional<long long> plainEventDuration(std::string_view value) {
    std::size_t at = 0;
    bool negative = false;
    if (at < value.size() && value[at] == '-') {
        negative = true;
        ++at;
    }
    if (at >= value.size() || value[at] != 'P') return std::nullopt;
    ++at;
    long long seconds = 0;
    bool inTime = false;
    // Each unit read cuts the list down to those after it, so none can repeat or go backwards. In
    // "P1DT2H30M" D leaves nothing, T opens "HMS", H leaves "MS" and M leaves "S", for 86400 +
    // 7200 + 1800 = 95400 seconds.
    std::string_view units = "WD";  // the units still allowed, in order
    bool any = false;
    while (at < value.size()) {
        if (value[at] == 'T' && !inTime) {
            inTime = true;
            if (units == "W") return std::nullopt;  // weeks stand alone
            units = "HMS";
            ++at;
            // A T must be followed by a time, so "P1DT" is refused.
            if (at >= value.size()) return std::nullopt;
            continue;
        }
        std::size_t digits = 0;
        long long number = 0;
        // At most seven digits are taken, which keeps the products far inside a long long. An
        // eighth digit is then looked up as a unit and refused.
        while (at < value.size() && value[at] >= '0' && value[at] <= '9' && digits < 7) {
            number = number * 10 + (value[at++] - '0');
            ++digits;
        }
        if (digits == 0 || at >= value.size()) return std::nullopt;
        const std::size_t unit = units.find(value[at]);
        if (unit == std::string_view::npos) return std::nullopt;
        const char u = units[unit];
        seconds += number * (u == 'W' ? 604800 : u == 'D' ? 86400 : u == 'H' ? 3600 : u == 'M' ? 60 : 1);
        units = u == 'W' ? std::string_view() : units.substr(unit + 1);
        any = true;
        ++at;
    }
    // Refuses a bare "P" and bounds the length before the sign is applied: "P24855D" is 2147472000
    // seconds and passes, "P24856D" is 2147558400 and does not.
    if (!any || seconds > INT_MAX) return std::nullopt;
    return negative ? -seconds : seconds;
}

// Decides how a wall time becomes an instant: date and floating go through the user's days, utc is
// taken as it stands, zoned goes through the file's own zone block.
enum class PlainEventTimeKind { date, floating, utc, zoned };

struct PlainEventTime {
    // The digits as written, not converted. For floating and zoned times its own zone pointer
    // stays null, so kind must be consulted.
    icaltimetype wall;
    PlainEventTimeKind kind;
};

// A DTSTART or DTEND; none for a zone that is not the file's block.
std::optional<PlainEventTime> plainEventTimeOf(const PlainEventProperty& property, std::string_view zoneID) {
    const auto type = property.parameter("VALUE");
    const auto tzid = property.parameter("TZID");
    const bool isDate = type && *type == "DATE";
    const bool isUtc = !property.value.empty() && property.value.back() == 'Z';
    // A TZID contradicts a bare date or a trailing Z. Without a zone block zoneID is empty, so any
    // TZID refuses the file rather than being looked up by name.
    if (tzid && (isDate || isUtc || zoneID.empty() || *tzid != zoneID)) return std::nullopt;
    const auto wall = icalPlainTime(property.value, isDate, isUtc);
    if (!wall) return std::nullopt;
    const PlainEventTimeKind kind = isDate  ? PlainEventTimeKind::date
                                    : tzid  ? PlainEventTimeKind::zoned
                                    : isUtc ? PlainEventTimeKind::utc
                                            : PlainEventTimeKind::floating;
    return PlainEventTime{*wall, kind};
}

CivilDay plainEventDayOf(const icaltimetype& t) { return {t.year, t.month, t.day}; }

// The lines of the one event, each as written but unfolded.
struct PlainEventLines {
    // Copies rather than views, since the properties parsed later point into these strings and the
    // line reader is gone by then.
    std::optional<std::string> uid, summary, location, description, dtstart, dtend, duration, transp, status, url,
        organizer;
    std::vector<std::string> attendees;

    // Expects an upper-case name and gives null for one it does not hold. The caller refuses the
    // file for a null slot and for a slot already filled, which is how the "at most once" rule is
    // kept.
    std::optional<std::string>* slotOf(std::string_view name) {
        if (name == "UID") return &uid;
        if (name == "SUMMARY") return &summary;
        if (name == "LOCATION") return &location;
        if (name == "DESCRIPTION") return &description;
        if (name == "DTSTART") return &dtstart;
        if (name == "DTEND") return &dtend;
        if (name == "DURATION") return &duration;
        if (name == "TRANSP") return &transp;
        if (name == "STATUS") return &status;
        if (name == "URL") return &url;
        if (name == "ORGANIZER") return &organizer;
        return nullptr;
    }
};

// A line of the event read as the property `name` (in upper case, as long
// as the name the line begins with), with the parameters that property knows.
std::optional<PlainEventProperty> plainEventRead(const std::string& line, std::string_view name) {
    auto property = plainEventPropertyOf(line, name.size());
    if (!property || !plainEventParametersKnown(*property, name)) return std::nullopt;
    return property;
}

}  // namespace

// Gives nullopt when the file must go to libical, an empty list when the event was read but ends
// before it starts or misses the interval, and otherwise a list of one. Mixing up the first two
// would cost a needless parse or hide an event.
std::optional<std::vector<CalendarEvent>> readPlainEvent(std::string_view text, const EventReading& reading) {
    // The parser reads a file up to its first NUL byte.
    if (std::memchr(text.data(), '\0', text.size())) return std::nullopt;
    // The nesting allowed: calendar holds zone and event, zone holds observance, event holds
    // alarm. Each END steps back one level, and closed has no way out.
    enum class Place { before, calendar, zone, observance, event, alarm, closed } place = Place::before;
    std::string_view observance;  // STANDARD or DAYLIGHT while in one
    bool sawEvent = false;
    bool sawZone = false;
    // Offsets into the raw text, not the unfolded lines, so the block can be cut out exactly as it
    // stands in the file.
    std::size_t zoneBegin = 0;
    std::size_t zoneEnd = 0;
    std::string zoneID;
    // Set by BEGIN:VTIMEZONE and cleared by the TZID line. While it is set, a BEGIN or END line is
    // refused.
    bool expectZoneID = false;
    PlainEventLines found;
    for (IcalLineReader lines(text); lines.next();) {
        // The parser takes a carriage return out of a line where it stands.
        if (lines.hasStrayCarriageReturn()) return std::nullopt;
        const std::string_view line = lines.text();
        const bool folded = lines.isFolded();
        if (line.empty() || line.front() == ' ' || line.front() == '\t') return std::nullopt;
        std::size_t nameEnd = 0;
        while (nameEnd < line.size() && line[nameEnd] != ';' && line[nameEnd] != ':') ++nameEnd;
        // Property names match in either case. BEGIN and END lines are compared as written, so
        // "begin:vevent" enters the next branch and is refused at its end.
        const std::string name = plainEventUpperText(line.substr(0, nameEnd));
        if (name == "BEGIN" || name == "END") {
            if (folded) return std::nullopt;
            if (line == "BEGIN:VCALENDAR" && place == Place::before) {
                place = Place::calendar;
            } else if (line == "BEGIN:VTIMEZONE" && place == Place::calendar && !sawZone) {
                // The block may also follow the event, because TZIDs are matched only after the
                // whole scan.
                place = Place::zone;
                zoneBegin = lines.begin();
                expectZoneID = true;
            } else if ((line == "BEGIN:STANDARD" || line == "BEGIN:DAYLIGHT") && place == Place::zone &&
                       !expectZoneID) {
                place = Place::observance;
                // Points at a literal, so it stays valid after the reader moves on to the next
                // line.
                observance = line.substr(6) == "STANDARD" ? "STANDARD" : "DAYLIGHT";
            } else if (place == Place::observance && line.size() > 4 && line.substr(4) == observance &&
                       line.substr(0, 4) == "END:") {
                place = Place::zone;
            } else if (line == "END:VTIMEZONE" && place == Place::zone && !expectZoneID) {
                place = Place::calendar;
                sawZone = true;
                zoneEnd = lines.end();
            } else if (line == "BEGIN:VEVENT" && place == Place::calendar && !sawEvent) {
                place = Place::event;
            } else if (line == "BEGIN:VALARM" && place == Place::event) {
                place = Place::alarm;
            } else if (line == "END:VALARM" && place == Place::alarm) {
                place = Place::event;
            } else if (line == "END:VEVENT" && place == Place::event) {
                place = Place::calendar;
                // Refuses a second VEVENT and allows END:VCALENDAR, so a closed calendar is known
                // to hold exactly one event.
                sawEvent = true;
            } else if (line == "END:VCALENDAR" && place == Place::calendar && sawEvent) {
                place = Place::closed;
            } else {
                // Catches other components, an END that does not match what is open, and blocks
                // out of place.
                return std::nullopt;
            }
            continue;
        }
        switch (place) {
        case Place::before:
        case Place::closed: return std::nullopt;
        case Place::zone:
        case Place::observance:
            // The zone's own TZID leads its block, as the zone reader finds it.
            if (expectZoneID) {
                if (folded || line.substr(0, 5) != "TZID:") return std::nullopt;
                zoneID = line.substr(5);
                // The id is later compared byte for byte with TZID parameters, so one with
                // characters that might be escaped or quoted, and thus spelled two ways, is
                // refused.
                if (zoneID.empty() || !unicode::isValidUtf8(zoneID) || plainEventHasBlankEnds(zoneID) ||
                    zoneID.find_first_of("\\;,:\"") != std::string::npos)
                    return std::nullopt;
                expectZoneID = false;
            } else if (name == "TZID") {
                // A second TZID, in the block or in an observance, would leave unclear which one
                // names the zone.
                return std::nullopt;
            }
            continue;
        // An alarm can have its own DESCRIPTION, SUMMARY or DURATION, which must not fill the
        // event's slots.
        case Place::alarm: continue;
        case Place::calendar:
            // A line at calendar level is accepted only when it is known not to matter to events;
            // an unfamiliar one refuses the file.
            if (!icalIsUnreadBy(name, IcalReader::events)) return std::nullopt;
            continue;
        case Place::event: break;
        }
        // Comes before the UTF-8 check, so bad bytes in a line nobody reads do not give up the
        // file.
        if (icalIsUnreadBy(name, IcalReader::events)) continue;
        // Bytes that are not UTF-8 are mended their own way on either path
        // (a fold may split a character: the line as unfolded counts).
        if (!unicode::isValidUtf8(line)) return std::nullopt;
        if (name == "ATTENDEE") {
            found.attendees.emplace_back(line);
            continue;
        }
        std::optional<std::string>* slot = found.slotOf(name);
        if (!slot || *slot) return std::nullopt;
        slot->emplace(line);
    }
    // A file cut short does not reach closed. DTEND and DURATION both set the end, so having both
    // is refused rather than one being preferred.
    if (place != Place::closed || !found.dtstart || (found.dtend && found.duration)) return std::nullopt;

    // Every line read, read as libical reads it, before anything is made of it.
    const std::string_view zoneText = sawZone ? text.substr(zoneBegin, zoneEnd - zoneBegin) : std::string_view();
    const auto read = [](const std::optional<std::string>& l, std::string_view n) -> std::optional<PlainEventProperty> {
        if (!l) return PlainEventProperty{};
        return plainEventRead(*l, n);
    };
    // Returns false when the file must be refused. An absent line is fine and leaves the target
    // unset, but a present line with an empty value, such as "SUMMARY:", is refused.
    const auto textOf = [&](const std::optional<std::string>& l, std::string_view n, std::optional<std::string>& into) {
        if (!l) return true;
        const auto property = read(l, n);
        if (!property || property->value.empty()) return false;
        into = plainEventText(property->value);
        return into.has_value();
    };
    std::optional<std::string> uid, summary, location, description;
    if (!textOf(found.uid, "UID", uid) || !textOf(found.summary, "SUMMARY", summary) ||
        !textOf(found.location, "LOCATION", location) || !textOf(found.description, "DESCRIPTION", description))
        return std::nullopt;
    const auto start = read(found.dtstart, "DTSTART");
    if (!start) return std::nullopt;
    const auto startTime = plainEventTimeOf(*start, zoneID);
    if (!startTime) return std::nullopt;
    std::optional<PlainEventTime> endTime;
    if (found.dtend) {
        const auto end = read(found.dtend, "DTEND");
        if (!end || !(endTime = plainEventTimeOf(*end, zoneID))) return std::nullopt;
    }
    std::optional<long long> duration;
    if (found.duration) {
        const auto property = read(found.duration, "DURATION");
        if (!property || !(duration = plainEventDuration(property->value))) return std::nullopt;
    }
    // An event without TRANSP counts as busy.
    bool isFree = false;
    if (found.transp) {
        const auto property = read(found.transp, "TRANSP");
        if (!property || !plainEventOneOf(property->value, {"OPAQUE", "TRANSPARENT"})) return std::nullopt;
        isFree = property->value == "TRANSPARENT";
    }
    // TENTATIVE is accepted but leaves no trace in the result; only CANCELLED sets a flag.
    bool isCancelled = false;
    if (found.status) {
        const auto property = read(found.status, "STATUS");
        if (!property || !plainEventOneOf(property->value, {"TENTATIVE", "CONFIRMED", "CANCELLED"}))
            return std::nullopt;
        isCancelled = property->value == "CANCELLED";
    }
    std::optional<PlainEventProperty> url;
    if (found.url && (!(url = read(found.url, "URL")) || url->value.empty())) return std::nullopt;
    std::optional<PlainEventProperty> organizer;
    if (found.organizer && (!(organizer = read(found.organizer, "ORGANIZER")) || organizer->value.empty()))
        return std::nullopt;
    std::vector<PlainEventProperty> attendees;
    // All attendees are parsed, also those past the limit, because the user's own answer may stand
    // in a later line and a line of odd form anywhere refuses the file.
    for (const std::string& attendee : found.attendees) {
        auto property = plainEventRead(attendee, "ATTENDEE");
        if (!property || property->value.empty()) return std::nullopt;
        attendees.push_back(std::move(*property));
    }

    // Times as IcalZones and the user's days give them.
    std::shared_ptr<const SharedZone> zone;
    // The zone is fetched only when a time uses it, so an unused block costs nothing. The zoned
    // case of instant relies on this check for a zone that is not null.
    if (startTime->kind == PlainEventTimeKind::zoned || (endTime && endTime->kind == PlainEventTimeKind::zoned)) {
        zone = sharedZoneOfBlock(zoneID, zoneText);
        if (!zone) return std::nullopt;
    }
    // Built on first use and then kept, so an event with only UTC or zoned times does without it.
    std::optional<DayCalendar> local;
    const auto localDays = [&]() -> const DayCalendar& {
        if (!local) local = DayCalendar::inZone(reading.localZone);
        return *local;
    };
    const auto instant = [&](const PlainEventTime& t) {
        switch (t.kind) {
        case PlainEventTimeKind::date: return localDays().startOfDay(plainEventDayOf(t.wall));
        case PlainEventTimeKind::utc: return Date::fromUnix(static_cast<double>(icalWallSeconds(t.wall)));
        case PlainEventTimeKind::zoned: return instantInSharedZone(*zone, icalWallSeconds(t.wall));
        case PlainEventTimeKind::floating: break;
        }
        return localDays().instantOf(plainEventDayOf(t.wall),
                                     t.wall.hour * 3600.0 + t.wall.minute * 60.0 + t.wall.second);
    };
    // The start alone decides this. An all-day event with a timed DTEND uses just the date of that
    // end.
    const bool allDay = startTime->kind == PlainEventTimeKind::date;
    long long days = 0;
    double seconds = 0;
    if (endTime) {
        // DTEND is the first day no longer covered: from 20240301 to 20240303 is 2 days.
        if (allDay) days = daysBetween(plainEventDayOf(startTime->wall), plainEventDayOf(endTime->wall));
        else seconds = instant(*endTime).since(instant(*startTime));
    } else if (duration) {
        // Part days are dropped: PT36H is 1.5 days and gives 1. Rounding down also makes -PT1H
        // give -1, not 0, so the check below still sees an end before the start.
        if (allDay) days = static_cast<long long>(std::floor(static_cast<double>(*duration) / 86400));
        else seconds = static_cast<double>(*duration);
    } else {
        days = allDay ? 1 : 0;  // a date alone lasts its day; a time alone, no time
    }
    std::vector<CalendarEvent> events;
    if (days < 0 || seconds < 0) return events;  // ends before it starts: an event, never shown
    const Date begins = instant(*startTime);
    // An all-day end is found by counting calendar days, not by adding 86400 seconds each, so it
    // falls on a day's start even across a clock change.
    const Date ends =
        allDay ? localDays().startOfDay(addingDays(plainEventDayOf(startTime->wall), days)) : begins.adding(seconds);
    if (!eventOccurrenceMeets(begins, ends, reading.interval)) return events;

    CalendarEventFields fields;
    fields.calendarID = reading.calendarID;
    const std::string ownUID = uid && !uid->empty() ? icalText(uid->c_str()) : reading.fallbackUID;
    fields.externalID = ownUID;
    // The start is part of the id, so moving an event gives it a new one even though its UID
    // stays.
    fields.id = reading.calendarID + "|" + ownUID + "|" + secondsText(begins.sinceReference);
    fields.title = summary ? icalText(summary->c_str()) : std::string();
    fields.start = begins;
    fields.end = ends;
    // The same as the start, as an event read here does not repeat.
    fields.occurrenceStart = begins;
    fields.isAllDay = allDay;
    fields.isFree = isFree;
    fields.isCancelled = isCancelled;
    if (location) fields.location = unicode::prefixGraphemes(*location, plainEventLocationLimit);
    if (description) fields.notes = unicode::prefixGraphemes(*description, plainEventNotesLimit);
    if (url) {
        // An address that strict parsing rejects is left out, and the event is kept without it.
        const QUrl parsed(QString::fromStdString(std::string(url->value)), QUrl::StrictMode);
        if (parsed.isValid() && !parsed.isEmpty()) fields.url = parsed;
    }
    // Only the CN is taken; an organizer with an address alone leaves the field unset.
    if (organizer)
        if (const auto cn = organizer->parameter("CN")) fields.organizer = std::string(*cn);
    std::set<std::string> mine;
    for (const std::string& address : reading.userAddresses) mine.insert(plainEventLower(address));
    std::size_t counted = 0;
    for (const PlainEventProperty& attendee : attendees) {
        // Addresses are compared in lower case on both sides. Once one of the user's addresses has
        // declined, a later line for another of them cannot undo it.
        if (!fields.isDeclined && mine.count(plainEventLower(withoutMailto(std::string(attendee.value))))) {
            const auto status = attendee.parameter("PARTSTAT");
            fields.isDeclined = status && *status == "DECLINED";
        }
        // Past the limit names are no longer added but the loop goes on, so a user listed as
        // number 120 is still recognised as declining.
        if (counted++ < plainEventAttendeeLimit)
            if (const auto cn = attendee.parameter("CN"); cn && !cn->empty()) fields.attendees.emplace_back(*cn);
    }
    // All-day and floating events get no zone id, since both follow the user's own zone.
    if (!allDay) {
        if (startTime->kind == PlainEventTimeKind::zoned) fields.timeZoneID = zoneID;
        else if (startTime->kind == PlainEventTimeKind::utc) fields.timeZoneID = "UTC";
    }
    events.push_back(makeCalendarEvent(std::move(fields)));
    return events;
}

}  // namespace perchlight
