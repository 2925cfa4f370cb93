// The to-do writer: whatever the bytes, a completion is either refused or
// reads back as the same to-do completed, with every line it did not mean
// to change still in the file (or, for a later occurrence's override, in
// the next of its series).
#include <cstdlib>
#include <string>

#include "calendardata/ical_lines.h"
#include "calendardata/ical_todos.h"
#include "calendardata/todo_completion.h"
#include "fuzz_input.h"

namespace {

// The completion's own properties, and the dates a series hands on: the
// copy starts later and keeps only the RDATEs ahead. An override's UID
// line goes on with the copy's new UID, written afresh (libical reads a
// UID with blanks around it as the series' own); the completed file's UID
// is checked by value.
bool isCompletionProperty(const std::string& name) {
    for (const char* changed : {"STATUS", "COMPLETED", "PERCENT-COMPLETE", "LAST-MODIFIED", "DTSTAMP", "SEQUENCE",
                                "RRULE", "RDATE", "DTSTART", "DUE", "UID"})
        if (name == changed) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace perchlight;
    const std::string text(fuzz::text(data, size));
    const Date now = Date::fromUnix(1773100000);
    const auto texts = completedTodoTexts(text, now, "next").texts;
    if (!texts) return 0;
    const auto before = parseTodo(text, "home/item.ics", "home", "Europe/Berlin", now);
    const auto after = parseTodo(texts->completed, "home/item.ics", "home", "Europe/Berlin", now);
    if (!before || !after || before->uid != after->uid || before->item.title != after->item.title ||
        !after->item.isCompleted)
        std::abort();
    for (const IcalContentLine& line : icalContentLines(text)) {
        if (isCompletionProperty(line.name())) continue;
        // A later occurrence's override goes on with the series, in the next one.
        const std::string written = text.substr(line.begin, line.end - line.begin);
        if (texts->completed.find(written) == std::string::npos &&
            !(texts->next && texts->next->find(written) != std::string::npos))
            std::abort();
    }
    if (texts->next) {
        const auto next = parseTodo(*texts->next, "home/next.ics", "home", "Europe/Berlin", now);
        if (!next || next->uid != "next" || next->item.isCompleted) std::abort();
    }
    return 0;
}
