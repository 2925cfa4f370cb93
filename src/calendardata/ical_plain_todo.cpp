/*
 * Reads a file holding a single to-do straight from its text, giving it up with nullopt at the
 * first thing that is not in the plainest form. readPlainTodo walks the lines once and hands a
 * zone block to plainTodoZoneAt, which moves the same line reader on to the block's end. Values
 * are kept as views into the text and converted only after the calendar has closed, so the text
 * must outlive the call's work. It is stricter than the event reader: the names it reads must be
 * in upper case, and texts may hold no escapes. The date and time parser here, icalPlainTime,
 * serves both readers.
 */
#include "calendardata/ical_plain_todo.h"

#include <cctype>
#include <cstring>

#include <libical/ical.h>

#include "calendardata/ical_component.h"
#include "calendardata/ical_line_reader.h"
#include "calendardata/ical_unread_lines.h"
#include "calendardata/ical_zone_rules.h"
#include "calendardata/ical_zones.h"
#include "core/unicode_text.h"

namespace perchlight {

namespace {

// Does not check bounds: the caller must know that at + count lies within the text. Signs and
// blanks are refused, and on failure value may hold part of the number.
bool plainTodoDigits(std::string_view text, std::size_t at, std::size_t count, int& value) {
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

}  // namespace

std::optional<icaltimetype> icalPlainTime(std::string_view value, bool isDate, bool isUtc) {
    // The form fixes the length: "20240301" has 8 characters, "20240301T133000" has 15 and a final
    // Z makes 16. The fixed offsets below depend on this check. A date ignores isUtc.
    const std::size_t size = isDate ? 8 : isUtc ? 16 : 15;
    if (value.size() != size) return std::nullopt;
    icaltimetype t = icaltime_null_time();
    if (!plainTodoDigits(value, 0, 4, t.year) || !plainTodoDigits(value, 4, 2, t.month) ||
        !plainTodoDigits(value, 6, 2, t.day))
        return std::nullopt;
    // The month is checked before its length is asked for. 20240229 passes and 20230229 does not.
    if (t.year < 1900 || t.year > 2999 || t.month < 1 || t.month > 12 || t.day < 1 ||
        t.day > icaltime_days_in_month(t.month, t.year))
        return std::nullopt;
    if (isDate) {
        t.is_date = 1;
        return t;
    }
    // A second of 60 is refused, so leap seconds are left to libical.
    if (value[8] != 'T' || !plainTodoDigits(value, 9, 2, t.hour) || !plainTodoDigits(value, 11, 2, t.minute) ||
        !plainTodoDigits(value, 13, 2, t.second) || t.hour > 23 || t.minute > 59 || t.second > 59)
        return std::nullopt;
    if (isUtc) {
        if (value[15] != 'Z') return std::nullopt;
        // Set for UTC only. Floating and zoned times come back with a null zone, and the caller
        // must know which of the two it asked for.
        t.zone = icaltimezone_get_utc_timezone();
    }
    return t;
}

namespace {

// A text libical would keep as written: no escapes, nothing a parser could
// split or trim.
bool isPlainTodoText(std::string_view value) {
    // The empty test must come first, as front and back need at least one character. An empty text
    // is refused too.
    if (value.empty() || value.front() == ' ' || value.front() == '\t' || value.back() == ' ' || value.back() == '\t')
        return false;
    return value.find_first_of("\\,;\"") == std::string_view::npos;
}

// Takes the wall-clock fields as they stand, so the time given must already be in UTC.
Date plainTodoInstant(const icaltimetype& utc) { return Date::fromUnix(static_cast<double>(icalWallSeconds(utc))); }

// One VTIMEZONE block as the zone reader finds it in the text: from its
// BEGIN line to the line end of its END line, its TZID the line right after
// BEGIN, unfolded and without parameters, and no other TZID; inside it only
// lines the zone reader reads and STANDARD and DAYLIGHT observances.
struct PlainTodoZone {
    std::string tzid;
    // A view into the file's text, folds and line ends included; the id beside it is a copy.
    std::string_view block;
};

// Ignores the case of the line's name, so a lower-case "tzid" is noticed as well. The second
// argument must already be in upper case.
bool plainTodoNameIs(std::string_view line, std::string_view upper) {
    std::size_t end = 0;
    while (end < line.size() && line[end] != ';' && line[end] != ':') ++end;
    if (end != upper.size()) return false;
    for (std::size_t i = 0; i < end; ++i)
        if (std::toupper(static_cast<unsigned char>(line[i])) != upper[i]) return false;
    return true;
}

// The block whose BEGIN line is the reader's line; the reader is left at its END line.
std::optional<PlainTodoZone> plainTodoZoneAt(std::string_view text, IcalLineReader& lines) {
    // Taken before the reader moves, since the block starts at the BEGIN line.
    const std::size_t begin = lines.begin();
    // The step to the TZID line comes last, so the checks before it still see the BEGIN line.
    if (lines.first().content != "BEGIN:VTIMEZONE" || lines.isFolded() || !lines.next()) return std::nullopt;
    const std::string_view tzidLine = lines.first().content;
    if (tzidLine.substr(0, 5) != "TZID:" || tzidLine.size() == 5 || lines.isFolded() || lines.end() >= text.size() ||
        lines.hasStrayCarriageReturn())
        return std::nullopt;
    PlainTodoZone zone{std::string(tzidLine.substr(5)), {}};
    // A colon in the id would blur where the TZID parameter of DUE ends and its value starts.
    if (!isPlainTodoText(zone.tzid) || zone.tzid.find(':') != std::string::npos || !unicode::isValidUtf8(zone.tzid))
        return std::nullopt;
    std::string_view observance;  // the one open, if any
    while (lines.next()) {
        // Folds go with an observance's line.
        const std::string_view line = lines.first().content;
        if (line.empty() || lines.hasStrayCarriageReturn()) return std::nullopt;
        if (plainTodoNameIs(line, "TZID")) return std::nullopt;
        if (!plainTodoNameIs(line, "BEGIN") && !plainTodoNameIs(line, "END")) continue;
        if (lines.isFolded()) return std::nullopt;
        if (observance.empty() && (line == "BEGIN:STANDARD" || line == "BEGIN:DAYLIGHT")) {
            // Keeps the word after "BEGIN:", which the END line must repeat; a second BEGIN before
            // that is refused.
            observance = line.substr(6);
        } else if (!observance.empty() && line.substr(0, 4) == "END:" && line.substr(4) == observance) {
            observance = {};
        } else if (observance.empty() && line == "END:VTIMEZONE") {
            zone.block = text.substr(begin, lines.end() - begin);
            return zone;
        } else {
            return std::nullopt;
        }
    }
    // The text ran out before END:VTIMEZONE.
    return std::nullopt;
}

struct PlainTodoLines {
    // The values after the colon, not whole lines, as views into the file's text.
    std::optional<std::string_view> uid, summary, status, completed, lastModified, stamp, created, due;
    bool dueIsDate = false;
    bool dueIsZoned = false;  // in the file's zone block
};

}  // namespace

std::optional<ParsedTodo> readPlainTodo(std::string_view text, const std::string& id, const std::string& listID,
                                        const std::string& localZone, std::optional<Date> fileModified) {
    if (std::memchr(text.data(), '\0', text.size())) return std::nullopt;
    // A strict sequence with no way back: once the to-do has ended, a second BEGIN:VTODO finds no
    // matching place and refuses the file.
    enum class Place { before, calendar, todo, afterTodo, closed } place = Place::before;
    PlainTodoLines lines;
    std::optional<PlainTodoZone> zone;
    for (IcalLineReader reader(text); reader.next();) {
        // Only an unread line may be folded (its folds go with it), and every
        // line ends with a line feed.
        const std::string_view line = reader.first().content;
        if (!reader.isEnded() || reader.hasStrayCarriageReturn() || line.empty() || line.front() == ' ' ||
            line.front() == '\t')
            return std::nullopt;
        if (place == Place::closed) return std::nullopt;
        if (line == "BEGIN:VTIMEZONE") {
            // The zone must come before the to-do, because DUE is compared with its id as soon as
            // it is met.
            if (place != Place::calendar || zone) return std::nullopt;
            zone = plainTodoZoneAt(text, reader);
            if (!zone) return std::nullopt;
            // The reader stands at END:VTIMEZONE, and the loop's own step moves past it.
            continue;
        }
        if (line == "BEGIN:VCALENDAR" || line == "BEGIN:VTODO" || line == "END:VTODO" || line == "END:VCALENDAR") {
            if (reader.isFolded()) return std::nullopt;
            if (line == "BEGIN:VCALENDAR" && place == Place::before) place = Place::calendar;
            else if (line == "BEGIN:VTODO" && place == Place::calendar) place = Place::todo;
            else if (line == "END:VTODO" && place == Place::todo) place = Place::afterTodo;
            else if (line == "END:VCALENDAR" && place == Place::afterTodo) place = Place::closed;
            else return std::nullopt;
            continue;
        }
        if (place != Place::calendar && place != Place::todo && place != Place::afterTodo) return std::nullopt;
        std::size_t nameEnd = 0;
        while (nameEnd < line.size() && line[nameEnd] != ';' && line[nameEnd] != ':') ++nameEnd;
        if (nameEnd == line.size()) return std::nullopt;
        const std::string_view name = line.substr(0, nameEnd);
        // Comes before the place and fold checks, so unread lines may be folded and may also stand
        // outside the to-do.
        if (icalIsUnreadBy(name, IcalReader::todos)) continue;
        if (place != Place::todo || reader.isFolded()) return std::nullopt;
        std::optional<std::string_view>* slot = nullptr;
        if (name == "UID") slot = &lines.uid;
        else if (name == "SUMMARY") slot = &lines.summary;
        else if (name == "STATUS") slot = &lines.status;
        else if (name == "COMPLETED") slot = &lines.completed;
        else if (name == "LAST-MODIFIED") slot = &lines.lastModified;
        else if (name == "DTSTAMP") slot = &lines.stamp;
        else if (name == "CREATED") slot = &lines.created;
        else if (name == "DUE") slot = &lines.due;
        if (!slot || *slot) return std::nullopt;
        // Starts at the semicolon or colon that ended the name, so it is not empty and front can
        // be called on it.
        std::string_view rest = line.substr(nameEnd);
        if (slot == &lines.due && rest.substr(0, 12) == ";VALUE=DATE:") {
            lines.dueIsDate = true;
            // Removes 11 of the 12 characters matched and keeps the colon, leaving ":20240301" for
            // the common check below. The zoned case keeps its colon in the same way.
            rest.remove_prefix(11);
        } else if (slot == &lines.due && zone && rest.substr(0, 6) == ";TZID=" &&
                   rest.substr(6, zone->tzid.size()) == zone->tzid && rest.substr(6 + zone->tzid.size(), 1) == ":") {
            lines.dueIsZoned = true;
            rest.remove_prefix(6 + zone->tzid.size());
        }
        // A parameter not taken off above still begins with a semicolon here, so
        // "SUMMARY;LANGUAGE=en:Call" is refused.
        if (rest.front() != ':') return std::nullopt;
        *slot = rest.substr(1);
    }
    if (place != Place::closed) return std::nullopt;

    for (const auto* field : {&lines.uid, &lines.summary})
        if (*field && !isPlainTodoText(**field)) return std::nullopt;
    icalproperty_status status = ICAL_STATUS_NONE;
    if (lines.status) {
        if (*lines.status == "NEEDS-ACTION") status = ICAL_STATUS_NEEDSACTION;
        else if (*lines.status == "COMPLETED") status = ICAL_STATUS_COMPLETED;
        else if (*lines.status == "IN-PROCESS") status = ICAL_STATUS_INPROCESS;
        else if (*lines.status == "CANCELLED") status = ICAL_STATUS_CANCELLED;
        else return std::nullopt;
    }
    // An absent value and a malformed one both give nullopt; the flag tells them apart. It is only
    // ever lowered, so one check after the four calls covers them all.
    const auto utcTime = [](const std::optional<std::string_view>& value, bool& plain) -> std::optional<Date> {
        if (!value) return std::nullopt;
        const auto t = icalPlainTime(*value, false, true);
        if (!t) {
            plain = false;
            return std::nullopt;
        }
        return plainTodoInstant(*t);
    };
    bool plain = true;
    const auto completedAt = utcTime(lines.completed, plain);
    const auto lastModified = utcTime(lines.lastModified, plain);
    const auto stamp = utcTime(lines.stamp, plain);
    const auto created = utcTime(lines.created, plain);
    if (!plain) return std::nullopt;
    std::optional<ReminderDue> due;
    if (lines.due) {
        const bool isUtc = !lines.dueIsDate && !lines.due->empty() && lines.due->back() == 'Z';
        // A time cannot be both in UTC and in the file's zone.
        if (isUtc && lines.dueIsZoned) return std::nullopt;
        const auto t = icalPlainTime(*lines.due, lines.dueIsDate, isUtc);
        if (!t) return std::nullopt;
        ReminderDateComponents components;
        components.year = t->year;
        components.month = t->month;
        components.day = t->day;
        // The hour, minute and second are left unset for a bare date, which sets it apart from a
        // floating time at midnight.
        if (t->is_date) {
            due = ReminderDue::fromComponents(components, localZone);
        } else if (lines.dueIsZoned) {
            // The zone is present here, as dueIsZoned is set only after a block was read.
            const auto shared = sharedZoneOfBlock(zone->tzid, zone->block);
            if (!shared) return std::nullopt;
            const Date instant = instantInSharedZone(*shared, icalWallSeconds(*t));
            due = ReminderDue{instant, false, instant};
        } else if (!isUtc) {
            // Floating: the wall-clock time wherever the user is.
            components.hour = t->hour;
            components.minute = t->minute;
            components.second = t->second;
            due = ReminderDue::fromComponents(components, localZone);
        } else {
            const Date instant = plainTodoInstant(*t);
            due = ReminderDue{instant, false, instant};
        }
    }

    ParsedTodo parsed;
    // The view is copied into a string first because c_str needs a terminating NUL, which a view
    // into the file does not have.
    parsed.uid = lines.uid ? icalText(std::string(*lines.uid).c_str()) : std::string();
    parsed.isCancelled = status == ICAL_STATUS_CANCELLED;
    // Either sign is enough: a to-do with STATUS:NEEDS-ACTION and a COMPLETED time counts as
    // completed.
    const bool completed = status == ICAL_STATUS_COMPLETED || completedAt.has_value();
    // The first of LAST-MODIFIED, DTSTAMP and the file's own time that is present; it stays unset
    // when there is none.
    std::optional<Date> modified = lastModified ? lastModified : stamp ? stamp : fileModified;
    parsed.item = ReminderItem::make(id, listID, lines.summary ? icalText(std::string(*lines.summary).c_str()) : "",
                                     due, completed, modified, created);
    return parsed;
}

}  // namespace perchlight
