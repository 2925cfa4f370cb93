// The plainest event files, read without libical: whatever the bytes,
// whenever that reader answers, its events are those libical reads from
// the file as written, over weeks and zones where the change of clocks
// and the user's own days matter.
#include <cstdlib>
#include <string>

#include "calendardata/day_calendar.h"
#include "calendardata/ical_events.h"
#include "calendardata/ical_plain_event.h"
#include "calendardata/ical_unread_lines.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace perchlight;
    const std::string text(fuzz::text(data, size));
    const DayCalendar utc = DayCalendar::utc();
    const EventReading readings[] = {
        {"cal",
         {utc.startOfDay(CivilDay{2026, 3, 23}), utc.startOfDay(CivilDay{2026, 3, 30})},
         "Europe/Berlin",
         {"me@example.org"},
         "file"},
        {"cal",
         {utc.startOfDay(CivilDay{2025, 10, 1}), utc.startOfDay(CivilDay{2026, 11, 1})},
         "America/New_York",
         {"me@example.org", "Other@Example.org"},
         "file"},
    };
    for (const EventReading& reading : readings) {
        const auto plain = readPlainEvent(text, reading);
        if (!plain) return 0;
        setIcalShortcuts(false);
        const auto asWritten = readEventOccurrences(text, reading);
        setIcalShortcuts(true);
        if (plain != asWritten) std::abort();
    }
    return 0;
}
