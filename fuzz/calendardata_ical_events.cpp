// Event files of a calendar folder: parsed, their rules expanded over a
// month, whatever the bytes.
#include <string>

#include "calendardata/day_calendar.h"
#include "calendardata/ical_events.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace perchlight;
    const DayCalendar utc = DayCalendar::utc();
    EventReading reading{"cal",
                         {utc.startOfDay(CivilDay{2026, 3, 1}), utc.startOfDay(CivilDay{2026, 4, 1})},
                         "Europe/Berlin",
                         {"me@example.org"},
                         "file"};
    readEventOccurrences(std::string(fuzz::text(data, size)), reading);
    return 0;
}
