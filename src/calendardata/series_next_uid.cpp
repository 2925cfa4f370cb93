/*
 * Works out the UID that the next copy of a repeating to-do gets, and uses such UIDs to hide
 * copies whose original is still open. A file's text is reduced to a short text for its
 * occurrence, which is hashed with the series' UID; the pruning step then compares the results
 * with the UIDs of the items read. No state is kept between calls, so a copy is recognised only
 * because equal input hashes to an equal UID. Changing the hashed text, even a separator, would
 * orphan copies already written.
 */
#include "calendardata/series_next_uid.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>

#include <QByteArray>
#include <QCryptographicHash>

#include "calendardata/calendardata_log.h"
#include "calendardata/ical_line_reader.h"
#include "calendardata/ical_lines.h"
#include "core/uuid.h"

namespace perchlight {

namespace {

std::string nameBasedUID(const QByteArray& name) {
    const QByteArray digest = QCryptographicHash::hash(name, QCryptographicHash::Sha1);
    Uuid uuid;
    for (std::size_t i = 0; i < uuid.bytes.size(); ++i) uuid.bytes[i] = static_cast<std::uint8_t>(digest[int(i)]);
    // The high four bits become the version, the low four stay hashed: 0xab turns into 0x5b. This
    // digit is the one mayNameSeriesCopy looks for at index 14.
    uuid.bytes[6] = static_cast<std::uint8_t>((uuid.bytes[6] & 0x0f) | 0x50);
    uuid.bytes[8] = static_cast<std::uint8_t>((uuid.bytes[8] & 0x3f) | 0x80);
    return uuid.text();
}

// The TZID a line's parameters name ("" for none), as written.
std::string occurrenceZoneOf(std::string_view head) {
    bool quoted = false;
    std::size_t start = 0;
    // Running one step past the end closes the last part even when no separator follows it.
    // Separators inside quotes do not split, so a quoted zone name may hold a colon or semicolon.
    for (std::size_t i = 0; i <= head.size(); ++i) {
        if (i < head.size() && head[i] == '"') quoted = !quoted;
        if (i < head.size() && (quoted || (head[i] != ';' && head[i] != ':'))) continue;
        std::string_view part = head.substr(start, i - start);
        start = i + 1;
        if (part.size() <= 5 || icalUpper(part.substr(0, 5)) != "TZID=") continue;
        part.remove_prefix(5);
        if (part.size() >= 2 && part.front() == '"' && part.back() == '"') part = part.substr(1, part.size() - 2);
        return std::string(part);
    }
    return {};
}

// Whether `word` (upper case) stands anywhere in `text`, in any case: a
// file without RRULE or RDATE needs no look at its lines.
bool occurrenceMentions(std::string_view text, std::string_view word) {
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    return std::search(text.begin(), text.end(), word.begin(), word.end(),
                       [&upper](char a, char b) { return upper(a) == b; }) != text.end();
}

}  // namespace

std::string seriesOccurrenceText(std::string_view text) {
    if (!occurrenceMentions(text, "RRULE") && !occurrenceMentions(text, "RDATE")) return {};
    // The first to-do's own lines: not those of a block inside it (an alarm).
    std::size_t depth = 0;
    std::optional<std::size_t> todoDepth;
    bool repeats = false;
    std::string found[3];  // RECURRENCE-ID, DUE, DTSTART
    static constexpr const char* names[3] = {"RECURRENCE-ID", "DUE", "DTSTART"};
    for (IcalLineReader lines(text); lines.next();) {
        const IcalContentLine line{0, 0, std::string(lines.text()), {}};
        const std::string name = line.name();
        const auto value = line.value();
        if (name == "BEGIN") {
            // Within a VCALENDAR the to-do opens at depth 1, so its own lines are at depth 2 and
            // an alarm's at 3, which the depth test below skips.
            if (!todoDepth && value && icalUpper(icalTrimmed(*value)) == "VTODO") todoDepth = depth + 1;
            ++depth;
            continue;
        }
        if (name == "END") {
            // The first to-do ends here, so a later one, such as an override, cannot add dates or
            // a rule.
            if (todoDepth && depth == *todoDepth) break;
            if (depth > 0) --depth;
            continue;
        }
        if (!todoDepth || depth != *todoDepth || !value) continue;
        if (name == "RRULE" || name == "RDATE") repeats = true;
        for (int i = 0; i < 3; ++i)
            if (name == names[i] && found[i].empty())
                found[i] = std::string(names[i]) + '\n' + occurrenceZoneOf(*line.head()) + '\n' +
                           icalUpper(icalTrimmed(*value));
    }
    if (!repeats) return {};
    // The array's order is the precedence: with both DUE and DTSTART present, DUE is returned
    // wherever the lines stand in the file.
    for (const std::string& occurrence : found)
        if (!occurrence.empty()) return occurrence;
    return "none";
}

std::string seriesNextUID(const std::string& seriesUID, const std::string& occurrenceText) {
    // A dated occurrence names its property, so it gives no UID of the
    // earlier form (a number); a series without dates gives the same one.
    return nameBasedUID(QByteArray::fromStdString(seriesUID) + '\n' + QByteArray::fromStdString(occurrenceText));
}

std::string seriesNextUIDOfDue(const std::string& seriesUID, std::optional<Date> due) {
    QByteArray name = QByteArray::fromStdString(seriesUID);
    name += '\n';
    // Rounds down to whole seconds, also before 1970: -0.5 gives -1, not 0. Without a due the name
    // ends in "none", the same bytes seriesNextUID hashes for a series without dates, so both
    // forms then agree.
    name += due ? QByteArray::number(static_cast<qlonglong>(std::floor(due->unixSeconds()))) : "none";
    return nameBasedUID(name);
}

std::vector<std::string> seriesNextUIDs(const std::string& seriesUID, const std::string& occurrenceText,
                                        std::optional<Date> due) {
    // An empty occurrence text means the to-do does not repeat, unlike "none", which still gets
    // UIDs.
    if (occurrenceText.empty() || seriesUID.empty()) return {};
    return {seriesNextUID(seriesUID, occurrenceText), seriesNextUIDOfDue(seriesUID, due)};
}

bool mayNameSeriesCopy(std::string_view fileName) {
    // "XXXXXXXX-XXXX-5XXX-XXXX-XXXXXXXXXXXX.ics"
    static constexpr std::string_view suffix = ".ics";
    // The length test comes first, so that substr(36) cannot start past the end of a short name.
    if (fileName.size() != 36 + suffix.size() || fileName.substr(36) != suffix) return false;
    for (std::size_t i = 0; i < 36; ++i) {
        const char c = fileName[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != '-' : !std::isxdigit(static_cast<unsigned char>(c))) return false;
    }
    return fileName[14] == '5';
}

void dropInterruptedSeriesCopies(std::vector<ReminderItem>& items, const std::vector<std::string>& uids,
                                 const std::vector<std::vector<std::string>>& nextUIDs) {
    std::set<std::string> copies;
    // The UIDs are gathered from the whole list before anything is dropped, as a copy may stand
    // ahead of its original. A completed original adds none, so its copy stays visible.
    for (std::size_t i = 0; i < items.size() && i < nextUIDs.size(); ++i)
        if (!items[i].isCompleted) copies.insert(nextUIDs[i].begin(), nextUIDs[i].end());
    if (copies.empty()) return;
    std::vector<ReminderItem> kept;
    kept.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The three vectors are matched by index, and an item without an entry in uids is kept.
        // With A open, its copy B open and B's copy C open, both B and C go, since B's own next
        // UIDs were gathered too.
        if (i < uids.size() && !items[i].isCompleted && copies.count(uids[i])) {
            qCInfo(calendarDataLog()) << "Reminder" << items[i].id.c_str()
                                      << "not shown: a completion was cut off and its series' original is still open";
            continue;
        }
        kept.push_back(std::move(items[i]));
    }
    items = std::move(kept);
}

}  // namespace perchlight
