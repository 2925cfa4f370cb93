// One series read by both stores: the calendar folder's reader and the
// desktop store's expansion (its own for a series the app steps, libecal's
// for the rest) give the occurrences libical gives.
#include <libecal/libecal.h>

#include <ctime>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "calendardata/ical_events.h"
#include "calendardata/libical_lock.h"
#include "desktopcalendars/desktop_series_guard.h"
#include "desktopcalendars/desktop_stepped_series.h"

using namespace perchlight;

namespace {

using Starts = std::set<long long>;  // unix seconds

// Wraps the given property lines in a calendar that holds one VEVENT. DURATION follows them
// directly, so the lines must end in CRLF and must not set an end of their own.
std::string seriesCalendar(const std::string& lines) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\nUID:series\r\nSUMMARY:Standup\r\n" +
           lines + "DURATION:PT30M\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

// A time without a zone counts as UTC. The const_cast is there because libical takes the zone as a
// non-const pointer.
time_t unixOf(const icaltimetype& time) {
    return icaltime_as_timet_with_zone(
        time, time.zone ? const_cast<icaltimezone*>(time.zone) : icaltimezone_get_utc_timezone());
}

// libical's own expansion of the series, within [from, to).
Starts libicalStarts(const std::string& text, time_t from, time_t to) {
    // A set, so the comparison ignores the order in which occurrences arrive and folds equal
    // starts into one.
    Starts starts;
    // Held until the return, so parsing, expansion and freeing all happen under one lock.
    const LibicalLock held;
    icalcomponent* calendar = icalparser_parse_string(text.c_str());
    // The event belongs to the calendar, so freeing the calendar at the end releases both.
    icalcomponent* event = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT);
    icaltimezone* utc = icaltimezone_get_utc_timezone();
    // Captures nothing, so it converts to the plain function pointer libical expects; the set
    // reaches it through the data pointer.
    const auto each = [](icalcomponent*, struct icaltime_span* span, void* data) {
        static_cast<Starts*>(data)->insert(span->start);
    };
    icalcomponent_foreach_recurrence(event, icaltime_from_timet_with_zone(from, 0, utc),
                                     icaltime_from_timet_with_zone(to, 0, utc), each, &starts);
    icalcomponent_free(calendar);
    return starts;
}

Starts folderStarts(const std::string& text, time_t from, time_t to) {
    const EventReading reading{"cal", {Date::fromUnix(from), Date::fromUnix(to)}, "Europe/Berlin", {}, "file"};
    Starts starts;
    // A failed read becomes an empty set, which cannot equal the expected starts, because the test
    // first asserts that those are not empty.
    for (const CalendarEvent& event : readEventOccurrences(text, reading).value_or(std::vector<CalendarEvent>{}))
        starts.insert(static_cast<long long>(event.start.unixSeconds()));
    return starts;
}

// As the desktop store expands a series: guarded, then stepped here or by libecal.
Starts desktopStarts(const std::string& text, time_t from, time_t to, bool& stepped) {
    Starts starts;
    ICalComponent* calendar = nullptr;
    {
        // The other app's parse, kept apart from the app's libical calls.
        const LibicalLock held;
        calendar = i_cal_component_new_from_string(text.c_str());
    }
    ICalComponent* series = i_cal_component_get_first_component(calendar, I_CAL_VEVENT_COMPONENT);
    // Runs with the lock released, since the block above ended. The result needs a reference of
    // its own, because it and the series are both unreferenced below.
    ICalComponent* guarded = guardedDesktopSeries(series, from, to);
    {
        const LibicalLock held;
        // Both native pointers are borrowed from their wrappers, so they are not freed here.
        // Comparing the original with the guarded copy tells which of the two expansions applies.
        auto* native = static_cast<icalcomponent*>(i_cal_object_get_native(I_CAL_OBJECT(series)));
        auto* copy = static_cast<icalcomponent*>(i_cal_object_get_native(I_CAL_OBJECT(guarded)));
        stepped = desktopSeriesWasStepped(native, copy);
        // The stepping call takes no range, so the window is applied here by overlap: an
        // occurrence that began before `from` but ends after it is kept, and one starting exactly
        // at `to` is not.
        if (stepped)
            for (const DesktopInstance& occurrence : desktopSteppedInstances(held, copy, {}, {}))
                if (unixOf(occurrence.start) < to && unixOf(occurrence.end) > from)
                    starts.insert(unixOf(occurrence.start));
    }
    if (!stepped) {
        ICalTimezone* utc = i_cal_timezone_get_utc_timezone();
        ICalTime* start = i_cal_time_new_from_timet_with_zone(from, FALSE, utc);
        ICalTime* end = i_cal_time_new_from_timet_with_zone(to, FALSE, utc);
        // Returning TRUE asks libecal to go on to the next instance. Each start is converted with
        // the zone it carries.
        const auto each = [](ICalComponent*, ICalTime* at, ICalTime*, gpointer data, GCancellable*,
                             GError**) -> gboolean {
            static_cast<Starts*>(data)->insert(i_cal_time_as_timet_with_zone(at, i_cal_time_get_timezone(at)));
            return TRUE;
        };
        // The store resolves TZIDs by its own zones; libical's stand in here.
        const auto zoneOf = [](const gchar* tzid, gpointer, GCancellable*, GError**) -> ICalTimezone* {
            return i_cal_timezone_get_builtin_timezone(tzid);
        };
        const LibicalLock held;
        // The call is synchronous, so the callback can write to the local set. UTC is the default
        // zone, and with no error argument a failure shows only in the starts collected.
        e_cal_recur_generate_instances_sync(guarded, start, end, each, &starts, zoneOf, nullptr, utc, nullptr, nullptr);
        g_object_unref(start);
        g_object_unref(end);
    }
    g_object_unref(guarded);
    g_object_unref(series);
    g_object_unref(calendar);
    return starts;
}

}  // namespace

// Each series starts on 4 January and loses the 6th. The rules with COUNT=7 cover the 4th to the
// 10th and leave six starts, since the excluded day still uses up a count. The MINUTELY rule with
// INTERVAL=1440 steps 24 hours at a time, so it matches the daily one.
TEST(IcalSeriesStarts, ADateExcludedFromATimedSeriesDropsThatDayInBothStoresAsInLibical) {
    const time_t from = 1798761600;  // 2027-01-01 UTC
    const time_t to = from + 21 * 86400;
    const time_t excludedDay = 1799193600;  // 2027-01-06 00:00 UTC (01:00 in Berlin)
    const struct {
        const char* name;
        std::string lines;
    } cases[] = {
        {"a daily rule in a zone",
         "DTSTART;TZID=Europe/Berlin:20270104T090000\r\nRRULE:FREQ=DAILY;COUNT=7\r\nEXDATE;VALUE=DATE:20270106\r\n"},
        {"a daily rule in UTC",
         "DTSTART:20270104T090000Z\r\nRRULE:FREQ=DAILY;COUNT=7\r\nEXDATE;VALUE=DATE:20270106\r\n"},
        // libical reads an RDATE's TZID as UTC: these are in UTC, so that it stays the measure.
        {"dates alone, two on the day",
         "DTSTART:20270104T080000Z\r\nRDATE:20270105T080000Z,20270106T080000Z,20270106T140000Z,20270107T080000Z\r\n"
         "EXDATE;VALUE=DATE:20270106\r\n"},
        {"a rule the app steps itself",
         "DTSTART;TZID=Europe/Berlin:20270104T090000\r\nRRULE:FREQ=MINUTELY;INTERVAL=1440;BYSECOND=0;COUNT=7\r\n"
         "EXDATE;VALUE=DATE:20270106\r\n"},
    };
    bool anyStepped = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = seriesCalendar(c.lines);
        const Starts expected = libicalStarts(text, from, to);
        // Guards against a vacuous pass, where a text nobody can read would give three equal empty
        // sets.
        ASSERT_FALSE(expected.empty());
        // Spans the 6th both in Berlin, which begins an hour before UTC midnight, and in UTC. A
        // 09:00 Berlin start, 08:00 UTC, would fall inside it.
        for (long long start : expected) EXPECT_FALSE(start >= excludedDay - 3600 && start < excludedDay + 86400);
        EXPECT_EQ(folderStarts(text, from, to), expected);
        bool stepped = false;
        EXPECT_EQ(desktopStarts(text, from, to, stepped), expected);
        anyStepped = anyStepped || stepped;
    }
    // At least one case must take the app's own stepping; otherwise libecal could expand them all
    // and that branch would go unchecked.
    EXPECT_TRUE(anyStepped);
}
