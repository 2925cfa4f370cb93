// Events as the desktop store hands them over: each VEVENT of the bytes
// taken as one occurrence at its own DTSTART and DTEND, whatever they hold.
#include <mutex>
#include <string>

#include "calendardata/day_calendar.h"
#include "calendardata/ical_component.h"
#include "calendardata/libical_lock.h"
#include "desktopcalendars/desktop_store_mapping.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace perchlight;
    const DayCalendar utc = DayCalendar::utc();
    const EventReading reading{"cal",
                               {utc.startOfDay(CivilDay{2026, 3, 1}), utc.startOfDay(CivilDay{2026, 4, 1})},
                               "Europe/Berlin",
                               {"me@example.org"},
                               "item"};
    const LibicalLock guard;
    IcalComponent root = parseIcal(std::string(fuzz::text(data, size)), guard);
    const auto zones = [](const char* tzid) { return icaltimezone_get_builtin_timezone(tzid); };
    for (icalcomponent* event = firstIcalOf(root.get(), ICAL_VEVENT_COMPONENT); event;
         event = icalcomponent_get_next_component(root.get(), ICAL_VEVENT_COMPONENT)) {
        DesktopInstance instance{event, icalcomponent_get_dtstart(event), icalcomponent_get_dtend(event)};
        desktopEvent(guard, instance, reading, zones);
        if (event == root.get()) break;
    }
    return 0;
}
