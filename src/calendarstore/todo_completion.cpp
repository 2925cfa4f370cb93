#include "calendarstore/todo_completion.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <vector>

#include "calendarstore/ical_component.h"
#include "calendarstore/ical_lines.h"
#include "calendarstore/ical_todos.h"

namespace perchlight {

namespace {

// "20260309T234640Z", as todoman stamps its changes.
std::string utcText(Date date) {
    const std::time_t seconds = static_cast<std::time_t>(std::floor(date.unixSeconds()));
    std::tm parts{};
    ::gmtime_r(&seconds, &parts);
    char buffer[64];  // room for any year the time can hold
    std::snprintf(buffer, sizeof buffer, "%04d%02d%02dT%02d%02d%02dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return buffer;
}

// The changes to one file's lines, applied in one pass over its text.
class LineEdits {
public:
    LineEdits(std::string_view text, const std::vector<IcalContentLine>& lines, const std::vector<IcalBlock>& blocks)
        : text_(text), lines_(lines), blocks_(blocks) {
        ending_ = !lines.empty() && !lines.front().ending.empty() ? lines.front().ending : "\r\n";
    }

    // The lines of a block that are its own properties (not its BEGIN and
    // END, not those of the blocks inside it).
    std::vector<std::size_t> ownLines(std::size_t block) const {
        std::vector<std::size_t> own;
        const IcalBlock& b = blocks_[block];
        std::size_t i = b.first + 1;
        for (std::size_t c = block + 1; c < blocks_.size() && blocks_[c].first < b.last; ++c) {
            if (blocks_[c].parent != block) continue;
            for (; i < blocks_[c].first; ++i) own.push_back(i);
            i = blocks_[c].last + 1;
        }
        for (; i < b.last; ++i) own.push_back(i);
        return own;
    }

    std::optional<std::size_t> firstOwn(std::size_t block, const std::string& name) const {
        for (std::size_t i : ownLines(block))
            if (lines_[i].name() == name) return i;
        return std::nullopt;
    }

    // Sets a property: its first line replaced, any further ones removed, or
    // added after the block's last property when it has none.
    void set(std::size_t block, const std::string& name, const std::string& content) {
        bool placed = false;
        for (std::size_t i : ownLines(block)) {
            if (lines_[i].name() != name) continue;
            changed_[i] = placed ? std::nullopt : std::optional<std::string>(content);
            placed = true;
        }
        if (!placed) added_[insertionPoint(block)].push_back(content);
    }

    void replace(std::size_t line, const std::string& content) { changed_[line] = content; }

    void remove(std::size_t block, const std::string& name) {
        for (std::size_t i : ownLines(block))
            if (lines_[i].name() == name) changed_[i] = std::nullopt;
    }

    // The text of the lines `keep` accepts, edited.
    std::string render(const std::function<bool(std::size_t)>& keep) const {
        std::string out;
        out.reserve(text_.size() + 256);
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            if (!keep(i)) continue;
            if (const auto found = added_.find(i); found != added_.end())
                for (const std::string& content : found->second) out += content + ending_;
            if (const auto found = changed_.find(i); found != changed_.end()) {
                if (found->second) out += *found->second + (lines_[i].ending.empty() ? ending_ : lines_[i].ending);
                continue;
            }
            out.append(text_.substr(lines_[i].begin, lines_[i].end - lines_[i].begin));
        }
        return out;
    }

private:
    // Properties come before a block's inner blocks (a VTODO's alarms).
    std::size_t insertionPoint(std::size_t block) const {
        for (std::size_t child = block + 1; child < blocks_.size(); ++child)
            if (blocks_[child].parent == block) return blocks_[child].first;
        return blocks_[block].last;
    }

    std::string_view text_;
    const std::vector<IcalContentLine>& lines_;
    const std::vector<IcalBlock>& blocks_;
    std::string ending_;
    std::map<std::size_t, std::optional<std::string>> changed_;
    std::map<std::size_t, std::vector<std::string>> added_;
};

// The first occurrence of the rule strictly after `from`, counting from `from`.
std::optional<icaltimetype> nextOccurrence(const icalrecurrencetype& recurrence, const icaltimetype& from) {
    icalrecur_iterator* iterator = icalrecur_iterator_new(recurrence, from);
    if (!iterator) {
        icalerror_clear_errno();
        return std::nullopt;
    }
    std::optional<icaltimetype> found;
    for (int step = 0; step < 100000; ++step) {
        icaltimetype next = icalrecur_iterator_next(iterator);
        if (icaltime_is_null_time(next)) break;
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

// A rule as written, less the X- parts this library does not know (they
// change nothing about when the next one falls); none when it cannot be read.
std::optional<icalrecurrencetype> ruleOf(std::string_view value) {
    std::string known;
    std::size_t start = 0;
    while (start <= value.size()) {
        const std::size_t end = std::min(value.find(';', start), value.size());
        const std::string_view part = value.substr(start, end - start);
        if (!part.empty() && icalUpper(part.substr(0, 2)) != "X-") {
            if (!known.empty()) known += ';';
            known.append(part);
        }
        start = end + 1;
    }
    const icalrecurrencetype rule = icalrecurrencetype_from_string(known.c_str());
    icalerror_clear_errno();
    if (rule.freq == ICAL_NO_RECURRENCE) return std::nullopt;
    return rule;
}

// The next date in the form the line wrote the last one: a date stays a
// date, UTC stays UTC with its "Z", a local or zoned time stays one.
std::optional<std::string> valueInFormOf(std::string_view written, const icaltimetype& next) {
    const std::string_view value = icalTrimmed(written);
    char buffer[32];
    if (value.size() == 8) {
        std::snprintf(buffer, sizeof buffer, "%04d%02d%02d", next.year, next.month, next.day);
    } else if (value.size() == 16 && (value.back() == 'Z' || value.back() == 'z')) {
        std::snprintf(buffer, sizeof buffer, "%04d%02d%02dT%02d%02d%02dZ", next.year, next.month, next.day, next.hour,
                      next.minute, next.second);
    } else if (value.size() == 15) {
        std::snprintf(buffer, sizeof buffer, "%04d%02d%02dT%02d%02d%02d", next.year, next.month, next.day, next.hour,
                      next.minute, next.second);
    } else {
        return std::nullopt;
    }
    return std::string(buffer);
}

struct MovedDates {
    bool recurs = false;
    // DUE and DTSTART lines and their next values; empty once the series has ended.
    std::vector<std::pair<std::size_t, std::string>> moved;
};

// Where the to-do's dates go next; none when its rule cannot be read.
std::optional<MovedDates> movedDates(const std::string& text, const std::vector<IcalContentLine>& lines,
                                     const LineEdits& edits, std::size_t todoBlock) {
    MovedDates result;
    const auto ruleLine = edits.firstOwn(todoBlock, "RRULE");
    if (!ruleLine) return result;
    result.recurs = true;
    const auto value = lines[*ruleLine].value();
    const auto rule = value ? ruleOf(*value) : std::nullopt;
    if (!rule) return std::nullopt;
    std::lock_guard guard(libicalLock());
    IcalComponent root = parseIcal(text);
    icalcomponent* todo = firstIcalOf(root.get(), ICAL_VTODO_COMPONENT);
    if (!todo) return std::nullopt;
    // Each date moves along the rule from itself, as todoman does.
    for (const auto& [kind, name] : {std::pair{ICAL_DUE_PROPERTY, "DUE"}, std::pair{ICAL_DTSTART_PROPERTY, "DTSTART"}}) {
        const auto line = edits.firstOwn(todoBlock, name);
        icalproperty* property = icalcomponent_get_first_property(todo, kind);
        if (!line || !property) continue;
        const icaltimetype from = icalproperty_get_datetime_with_component(property, todo);
        icalerror_clear_errno();
        if (icaltime_is_null_time(from) || !icaltime_is_valid_time(from)) continue;
        const auto next = nextOccurrence(*rule, from);
        if (!next) {
            result.moved.clear();  // the series has ended
            return result;
        }
        const auto head = lines[*line].head();
        const auto written = lines[*line].value();
        const auto formed = written ? valueInFormOf(*written, *next) : std::nullopt;
        if (!head || !formed) return std::nullopt;
        result.moved.emplace_back(*line, std::string(*head) + *formed);
    }
    return result;
}

std::optional<ParsedTodo> readBack(const std::string& text) {
    return parseTodo(text, "item", "list", "UTC", std::nullopt);
}

}  // namespace

std::optional<TodoCompletionTexts> completedTodoTexts(const std::string& text, Date now, const std::string& nextUID) {
    if (text.find('\0') != std::string::npos) return std::nullopt;
    const std::vector<IcalContentLine> lines = icalContentLines(text);
    const auto blocks = icalBlocks(lines);
    if (!blocks) return std::nullopt;
    // The to-do the reader shows: the root itself, or the calendar's first.
    std::optional<std::size_t> todo;
    if (blocks->front().kind == "VTODO") {
        todo = 0;
    } else if (blocks->front().kind == "VCALENDAR") {
        for (std::size_t b = 1; b < blocks->size() && !todo; ++b)
            if ((*blocks)[b].parent == 0 && (*blocks)[b].kind == "VTODO") todo = b;
    }
    if (!todo) return std::nullopt;

    const auto original = readBack(text);
    if (!original) return std::nullopt;

    LineEdits completion(text, lines, *blocks);
    const auto dates = movedDates(text, lines, completion, *todo);
    if (!dates) return std::nullopt;
    const std::string stamp = utcText(now);
    completion.set(*todo, "STATUS", "STATUS:COMPLETED");
    completion.set(*todo, "COMPLETED", "COMPLETED:" + stamp);
    completion.set(*todo, "PERCENT-COMPLETE", "PERCENT-COMPLETE:100");
    completion.set(*todo, "LAST-MODIFIED", "LAST-MODIFIED:" + stamp);
    completion.set(*todo, "DTSTAMP", "DTSTAMP:" + stamp);
    std::string sequence = "SEQUENCE:1";
    if (const auto line = completion.firstOwn(*todo, "SEQUENCE")) {
        const std::string_view value = icalTrimmed(lines[*line].value().value_or(""));
        long long number = -1;
        if (!value.empty() && value.size() < 10 && value.find_first_not_of("0123456789") == std::string_view::npos)
            number = std::stoll(std::string(value));
        sequence = number >= 0 ? "SEQUENCE:" + std::to_string(number + 1) : std::string(lines[*line].text);
    }
    completion.set(*todo, "SEQUENCE", sequence);

    TodoCompletionTexts texts;
    if (!dates->moved.empty()) {
        // The series goes on in the next one alone.
        completion.remove(*todo, "RRULE");
        LineEdits next(text, lines, *blocks);
        next.set(*todo, "UID", "UID:" + nextUID);
        next.set(*todo, "DTSTAMP", "DTSTAMP:" + stamp);
        next.set(*todo, "LAST-MODIFIED", "LAST-MODIFIED:" + stamp);
        for (const char* name : {"COMPLETED", "PERCENT-COMPLETE", "RECURRENCE-ID"}) next.remove(*todo, name);
        if (const auto status = next.firstOwn(*todo, "STATUS");
            status && icalUpper(icalTrimmed(lines[*status].value().value_or(""))) != "NEEDS-ACTION")
            next.replace(*status, "STATUS:NEEDS-ACTION");
        for (const auto& [line, content] : dates->moved) next.replace(line, content);
        // The calendar's own lines, its zones and the series' master: every
        // file holds one UID, so moved occurrences stay where they are.
        std::vector<bool> kept(lines.size(), *todo == 0);
        if (*todo != 0) {
            for (std::size_t i : next.ownLines(0)) kept[i] = true;
            kept[blocks->front().first] = kept[blocks->front().last] = true;
            for (std::size_t b = 1; b < blocks->size(); ++b) {
                const IcalBlock& block = (*blocks)[b];
                if (block.parent != 0 || (b != *todo && block.kind != "VTIMEZONE")) continue;
                for (std::size_t i = block.first; i <= block.last; ++i) kept[i] = true;
            }
        }
        texts.next = next.render([&kept](std::size_t i) { return kept[i]; });
    }
    texts.completed = completion.render([](std::size_t) { return true; });

    // Nothing is written that does not read back as the same to-do, changed as meant.
    const auto done = readBack(texts.completed);
    if (texts.completed.empty() || !done || done->uid != original->uid || done->item.title != original->item.title ||
        !done->item.isCompleted)
        return std::nullopt;
    if (texts.next) {
        const auto next = readBack(*texts.next);
        if (!next || next->uid != nextUID || next->item.title != original->item.title || next->item.isCompleted ||
            next->item.due.has_value() != original->item.due.has_value())
            return std::nullopt;
    }
    return texts;
}

}  // namespace perchlight
