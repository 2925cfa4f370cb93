#include "calendardata/ical_unread_lines.h"

#include <atomic>
#include <cstring>

#include "calendardata/ical_line_reader.h"

namespace perchlight {

namespace {

std::atomic<bool> takesShortcuts = true;

// A nesting deeper than real files have is left as written.
constexpr std::size_t unreadScanDepth = 16;

char unreadUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Whether two names are the same without case (`upper` may be either).
bool unreadNameIs(std::string_view name, std::string_view upper) {
    if (name.size() != upper.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (unreadUpper(name[i]) != unreadUpper(upper[i])) return false;
    return true;
}

// Read by neither reader (libical does nothing with them for another line).
constexpr std::string_view unreadByBoth[] = {"PRODID",  "VERSION",  "CALSCALE",   "METHOD",    "SEQUENCE",
                                             "CLASS",   "PRIORITY", "CATEGORIES", "ATTACH",    "COMMENT",
                                             "CONTACT", "GEO",      "RELATED-TO", "RESOURCES", "REQUEST-STATUS"};
// The event reader's times are DTSTART, DTEND, DURATION, RECURRENCE-ID and
// the rules; the to-do reader's modification date comes from
// LAST-MODIFIED, else DTSTAMP, and it reads CREATED.
constexpr std::string_view unreadByEvents[] = {"DTSTAMP", "CREATED", "LAST-MODIFIED"};
constexpr std::string_view unreadByTodos[] = {"DESCRIPTION", "LOCATION", "URL",
                                              "ORGANIZER",   "ATTENDEE", "PERCENT-COMPLETE"};

}  // namespace

bool icalIsUnreadBy(std::string_view name, IcalReader reader) {
    if (name.size() > 2 && unreadUpper(name[0]) == 'X' && name[1] == '-') return true;
    for (const std::string_view unread : unreadByBoth)
        if (unreadNameIs(name, unread)) return true;
    if (reader == IcalReader::events) {
        for (const std::string_view unread : unreadByEvents)
            if (unreadNameIs(name, unread)) return true;
    } else {
        for (const std::string_view unread : unreadByTodos)
            if (unreadNameIs(name, unread)) return true;
    }
    return false;
}

void setIcalShortcuts(bool taken) { takesShortcuts = taken; }
bool icalShortcuts() { return takesShortcuts; }

std::optional<std::string> icalWithoutUnreadLines(std::string_view text, IcalReader reader) {
    // The parser reads a file up to its first NUL byte, and takes a
    // carriage return out of a line where it stands.
    if (std::memchr(text.data(), '\0', text.size()) || icalHasStrayCarriageReturn(text)) return std::nullopt;
    const std::string_view own = reader == IcalReader::events ? "VEVENT" : "VTODO";
    // The kinds of the blocks begun and not ended, innermost last, as written.
    std::string_view open[unreadScanDepth];
    std::size_t depth = 0;
    std::string kept;
    std::size_t copied = 0;
    for (IcalLineReader lines(text); lines.next();) {
        // A name is whole in the first physical line or the line is left alone.
        const std::string_view first = lines.first().content;
        std::size_t nameEnd = 0;
        while (nameEnd < first.size() && first[nameEnd] != ';' && first[nameEnd] != ':') ++nameEnd;
        if (nameEnd == first.size()) nameEnd = std::string_view::npos;
        const std::string_view name = first.substr(0, nameEnd);
        const bool begins = unreadNameIs(name, "BEGIN");
        if (begins || unreadNameIs(name, "END")) {
            // Whatever the parser may read otherwise, the rest stays as written.
            if (nameEnd == std::string_view::npos || first[nameEnd] != ':' || lines.isFolded()) break;
            const std::string_view kind = first.substr(nameEnd + 1);
            if (kind.empty() || kind.front() == ' ' || kind.front() == '\t' || kind.back() == ' ' ||
                kind.back() == '\t')
                break;
            if (begins) {
                if (depth == unreadScanDepth) break;
                open[depth++] = kind;
            } else {
                if (depth == 0 || !unreadNameIs(open[depth - 1], kind)) break;
                --depth;
            }
        } else if (nameEnd != std::string_view::npos && depth > 0 &&
                   (unreadNameIs(open[depth - 1], "VCALENDAR") || unreadNameIs(open[depth - 1], own)) &&
                   icalIsUnreadBy(name, reader)) {
            if (kept.empty()) kept.reserve(text.size());
            kept.append(text, copied, lines.begin() - copied);
            copied = lines.end();
        }
    }
    if (copied == 0) return std::nullopt;
    kept.append(text, copied, std::string_view::npos);
    return kept;
}

}  // namespace perchlight
