#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace perchlight {

// The content lines of an iCalendar file as it is written, for edits that
// change some lines and leave every other byte where it was. A content line
// may be folded over several physical lines; `text` is it unfolded, while
// `begin` and `end` cover its physical lines with their line endings. Lines
// are split as every reader splits them (ical_line_reader.h); a carriage
// return that ends no line is kept in the text.
struct IcalContentLine {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::string text;
    std::string ending;  // its last line ending as written: "\r\n", "\n", "\r" ending the text, or none

    // The property name in upper case ("DUE" of "due;TZID=…:…").
    std::string name() const;
    // What follows the first colon outside quoted parameter values; none
    // for a line without one.
    std::optional<std::string_view> value() const;
    // The line up to and including that colon ("DUE;TZID=Europe/Berlin:").
    std::optional<std::string_view> head() const;
};

std::vector<IcalContentLine> icalContentLines(std::string_view text);

// Names and keywords compare in ASCII upper case, values without the blanks around them.
std::string icalUpper(std::string_view text);
std::string_view icalTrimmed(std::string_view text);

// The blocks of a file (BEGIN … END), found without recursion.
struct IcalBlock {
    std::string kind;  // upper case: "VCALENDAR", "VTODO", "VALARM", …
    std::size_t first = 0;  // index of its BEGIN line
    std::size_t last = 0;  // index of its END line
    std::size_t depth = 0;  // 0 for the root
    std::optional<std::size_t> parent;
};

// Deeper files are refused for writing: real calendars nest three levels
// (VCALENDAR, VTODO, VALARM), and the libraries that read them recurse.
inline constexpr std::size_t icalWritableDepth = 32;

// The file's one root block and every block inside it, in the order they
// begin; none when a BEGIN and an END do not pair up, the nesting is deeper
// than `icalWritableDepth`, or anything but blank lines stands outside the root.
std::optional<std::vector<IcalBlock>> icalBlocks(const std::vector<IcalContentLine>& lines);

}  // namespace perchlight
