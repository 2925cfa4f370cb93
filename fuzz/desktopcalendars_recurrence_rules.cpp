// Repeat rules, whatever their parts: expanded by the folder store's reader
// over a fortnight and a year, stepped by a to-do's completion, and guarded
// for the desktop store's libecal expansion. Run with a short -timeout
// (FUZZ_TIMEOUT=2 scripts/fuzz 60 desktopcalendars_recurrence_rules): any rule
// that takes longer is a finding. The input is the rule's value, then on a
// second line DTSTART's value (20261218T100000Z when there is none).
#include <libecal/libecal.h>

#include <string>

#include "calendardata/day_calendar.h"
#include "calendardata/ical_events.h"
#include "calendardata/todo_completion.h"
#include "desktopcalendars/desktop_series_guard.h"
#include "fuzz_input.h"

namespace {

// One line of the input, without the line breaks that would end the property.
std::string recurrenceFuzzLine(std::string_view text) {
    std::string line;
    for (char c : text)
        if (c != '\r' && c != '\n' && c != '\0') line += c;
    return line;
}

gboolean recurrenceFuzzInstance(ICalComponent*, ICalTime*, ICalTime*, gpointer, GCancellable*, GError**) {
    return TRUE;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace perchlight;
    if (size > 4096) return 0;
    const std::string_view all = fuzz::text(data, size);
    const auto cut = all.find('\n');
    const std::string rule = recurrenceFuzzLine(all.substr(0, cut));
    std::string start = cut == std::string_view::npos ? std::string() : recurrenceFuzzLine(all.substr(cut + 1));
    if (start.empty()) start = "20261218T100000Z";

    const DayCalendar utc = DayCalendar::utc();
    const Date from = utc.startOfDay(CivilDay{2026, 12, 17});
    const std::string event = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:e\r\nDTSTART:" + start +
                              "\r\nDURATION:PT30M\r\nRRULE:" + rule + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    for (const int days : {14, 366})
        readEventOccurrences(event, EventReading{"cal", {from, from.adding(days * 86400.0)}, "Europe/Berlin", {}, "f"});

    const std::string todo = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTODO\r\nUID:t\r\nSUMMARY:T\r\nDUE:" + start +
                             "\r\nRRULE:" + rule + "\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
    completedTodoTexts(todo, Date::fromUnix(1773100000), "next");

    if (ICalComponent* series = i_cal_component_new_from_string(
            ("BEGIN:VEVENT\r\nUID:e\r\nDTSTART:" + start + "\r\nDURATION:PT30M\r\nRRULE:" + rule + "\r\nEND:VEVENT\r\n")
                .c_str())) {
        const std::time_t windowStart = static_cast<std::time_t>(from.unixSeconds());
        const std::time_t windowEnd = windowStart + 14 * 86400;
        ICalComponent* guarded = guardedDesktopSeries(series, windowStart, windowEnd);
        ICalTimezone* zone = i_cal_timezone_get_utc_timezone();
        ICalTime* begin = i_cal_time_new_from_timet_with_zone(windowStart, FALSE, zone);
        ICalTime* end = i_cal_time_new_from_timet_with_zone(windowEnd, FALSE, zone);
        e_cal_recur_generate_instances_sync(guarded, begin, end, recurrenceFuzzInstance, nullptr, nullptr, nullptr,
                                            zone, nullptr, nullptr);
        g_object_unref(begin);
        g_object_unref(end);
        g_object_unref(guarded);
        g_object_unref(series);
    }
    return 0;
}
