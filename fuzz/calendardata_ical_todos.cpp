// To-do files of a calendar folder, read as reminders and told apart from
// event files, whatever the bytes (their completion has its own target).
#include <string>

#include "calendardata/ical_todos.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace perchlight;
    const std::string text(fuzz::text(data, size));
    const Date now = Date::fromUnix(1773100000);
    parseTodo(text, "home/item.ics", "home", "Europe/Berlin", now);
    icalendarContents(text);
    return 0;
}
