// Where an event file's events lie, read from its lines without a parse:
// whatever the bytes, a file the scan places outside a week must read, when
// parsed, as holding events with none in that week.
#include <cstdlib>
#include <string>

#include "calendardata/day_calendar.h"
#include "calendardata/ical_event_bounds.h"
#include "calendardata/ical_events.h"
#include "calendardata/ical_todos.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace perchlight;
    const std::string text(fuzz::text(data, size));
    const ICalendarContents contents = icalendarContents(text);
    if (!contents.eventBounds) return 0;
    const DayCalendar utc = DayCalendar::utc();
    for (const CivilDay first : {CivilDay{2026, 3, 23}, CivilDay{1970, 1, 5}, CivilDay{2100, 12, 27}}) {
        const DateInterval week{utc.startOfDay(first), utc.startOfDay(addingDays(first, 7))};
        if (!icalEventsCertainlyOutside(*contents.eventBounds, week.start, week.end)) continue;
        for (const char* zone : {"Pacific/Kiritimati", "Pacific/Pago_Pago"}) {
            const EventReading reading{"cal", week, zone, {}, "file"};
            const auto parsed = readEventOccurrences(text, reading);
            if (!parsed || !parsed->empty()) std::abort();  // the spared parse would have shown something
        }
    }
    return 0;
}
