// The short ways of reading a file (the lines a reader never reads cut
// before the parse, the plainest to-dos read without libical): whatever the
// bytes, the events and the to-do read are those libical reads from the file
// as written.
#include <cstdlib>
#include <string>

#include "calendardata/day_calendar.h"
#include "calendardata/ical_events.h"
#include "calendardata/ical_todos.h"
#include "calendardata/ical_unread_lines.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace perchlight;
    const std::string text(fuzz::text(data, size));
    const DayCalendar utc = DayCalendar::utc();
    const DateInterval weeks{utc.startOfDay(CivilDay{2026, 3, 16}), utc.startOfDay(CivilDay{2026, 4, 6})};
    const EventReading reading{"cal", weeks, "Europe/Berlin", {"me@example.org"}, "file"};
    setIcalShortcuts(false);
    const auto eventsAsWritten = readEventOccurrences(text, reading);
    const auto todoAsWritten = parseTodo(text, "id", "list", "Europe/Berlin", Date::fromUnix(1.7e9));
    setIcalShortcuts(true);
    if (readEventOccurrences(text, reading) != eventsAsWritten) std::abort();
    if (parseTodo(text, "id", "list", "Europe/Berlin", Date::fromUnix(1.7e9)) != todoAsWritten) std::abort();
    return 0;
}
