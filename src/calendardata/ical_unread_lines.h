#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace perchlight {

// The content lines a reader never looks at, cut from a copy of a file
// before libical parses it: libical's work is per line (looking up each
// property's name among all it knows, parsing its value), and stamps,
// product ids, vendors' X- properties and the like are a good part of a
// synced file. Only lines directly in the VCALENDAR or in the reader's own
// component (VEVENT, VTODO) are cut, each with its folded continuation
// lines, so every line left is parsed as it was; a zone block, an alarm or
// any other block keeps all its lines. Pure; any thread.
enum class IcalReader { events, todos };

// The copy; none when nothing is cut, or the file is in doubt (a NUL byte,
// a lone carriage return, BEGIN and END lines that do not pair up or are
// folded, blanks around a kind): then the file is parsed as written.
std::optional<std::string> icalWithoutUnreadLines(std::string_view text, IcalReader reader);

// Whether a property of this name (any case; an X- name too) is one the
// reader never reads.
bool icalIsUnreadBy(std::string_view name, IcalReader reader);

// Whether files are read the short ways (on by default): without their
// unread lines, and the plainest to-dos without libical (ical_plain_todo.h).
// Off, every file is parsed whole, which tests compare with.
void setIcalShortcuts(bool taken);
bool icalShortcuts();

}  // namespace perchlight
