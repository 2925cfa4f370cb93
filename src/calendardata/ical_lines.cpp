/*
 * Turns iCalendar text into content lines that keep their byte offsets, then pairs their BEGIN and
 * END lines into blocks. Blocks refer to lines by index, so they hold only for the vector they
 * were built from. A line's name, head and value are worked out from its unfolded text on each
 * call, the latter two as views into that line.
 */
#include "calendardata/ical_lines.h"

#include "calendardata/ical_line_reader.h"

namespace perchlight {

std::string icalUpper(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return result;
}

std::string_view icalTrimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    // Without this return, `substr` would throw for a text of blanks only.
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

namespace {

// Where the value starts: one past the first colon outside quotes.
std::optional<std::size_t> valueStart(std::string_view line) {
    // A colon inside quotes is skipped: in `A;B="x:y":z` the value is `z`. A quote left open hides
    // every later colon, so such a line has no value.
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') quoted = !quoted;
        else if (line[i] == ':' && !quoted) return i + 1;
    }
    return std::nullopt;
}

}  // namespace

std::string IcalContentLine::name() const {
    return icalUpper(std::string_view(text).substr(0, text.find_first_of(";:")));
}

std::optional<std::string_view> IcalContentLine::value() const {
    const auto start = valueStart(text);
    if (!start) return std::nullopt;
    return std::string_view(text).substr(*start);
}

std::optional<std::string_view> IcalContentLine::head() const {
    const auto start = valueStart(text);
    if (!start) return std::nullopt;
    return std::string_view(text).substr(0, *start);
}

std::vector<IcalContentLine> icalContentLines(std::string_view text) {
    std::vector<IcalContentLine> lines;
    for (IcalLineReader reader(text); reader.next();)
        lines.push_back({reader.begin(), reader.end(), std::string(reader.text()), std::string(reader.last().ending)});
    return lines;
}

std::optional<std::vector<IcalBlock>> icalBlocks(const std::vector<IcalContentLine>& lines) {
    std::vector<IcalBlock> blocks;
    std::vector<std::size_t> open;
    bool rootClosed = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string name = lines[i].name();
        const bool begins = name == "BEGIN";
        const bool ends = name == "END";
        // An END with nothing open is refused here too, so the code below can rely on
        // `open.back()` when it closes a block.
        if (open.empty() && !begins) {
            if (!icalTrimmed(lines[i].text).empty()) return std::nullopt;
            continue;
        }
        if (!begins && !ends) continue;
        const auto value = lines[i].value();
        if (!value) return std::nullopt;
        const std::string kind = icalUpper(icalTrimmed(*value));
        if (kind.empty()) return std::nullopt;
        if (begins) {
            if (open.empty() && rootClosed) return std::nullopt;  // a second root
            // Depths run from 0 to 31; a BEGIN inside 32 open blocks is refused.
            if (open.size() >= icalWritableDepth) return std::nullopt;
            IcalBlock block;
            block.kind = kind;
            block.first = i;
            block.depth = open.size();
            if (!open.empty()) block.parent = open.back();
            // The index the block gets from the `push_back` below, so this must come first. An
            // index stays good when `blocks` grows, where a pointer would not.
            open.push_back(blocks.size());
            blocks.push_back(std::move(block));
            continue;
        }
        // Only the innermost open block may close, so BEGIN:A, BEGIN:B, END:A is refused.
        if (blocks[open.back()].kind != kind) return std::nullopt;
        blocks[open.back()].last = i;
        open.pop_back();
        if (open.empty()) rootClosed = true;
    }
    // A text with no block at all also ends here, since no root was closed.
    if (!open.empty() || !rootClosed) return std::nullopt;
    return blocks;
}

}  // namespace perchlight
