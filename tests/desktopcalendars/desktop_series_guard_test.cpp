// The desktop store's expansion (libecal's, in this process) of series whose
// rules never match or would run long, as guarded before it.
#include <libecal/libecal.h>

#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calendardata/libical_lock.h"
#include "desktopcalendars/desktop_series_guard.h"
#include "desktopcalendars/desktop_stepped_series.h"
#include "hostile_rules.h"
#include "time_scale.h"

using namespace perchlight;

namespace {

// Processor time of this thread alone, so waiting or a busy machine does not count against the
// limit in the test.
double desktopThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The instances libecal generates for a series within [start, end).
std::size_t desktopInstances(ICalComponent* series, std::time_t start, std::time_t end) {
    std::size_t count = 0;
    ICalTimezone* utc = i_cal_timezone_get_utc_timezone();
    ICalTime* from = i_cal_time_new_from_timet_with_zone(start, FALSE, utc);
    ICalTime* to = i_cal_time_new_from_timet_with_zone(end, FALSE, utc);
    // A plain C callback cannot capture, so the counter travels through the data pointer.
    // Returning TRUE asks for the next instance; FALSE would end the expansion early and give too
    // low a count.
    const auto each = [](ICalComponent*, ICalTime*, ICalTime*, gpointer data, GCancellable*, GError**) -> gboolean {
        ++*static_cast<std::size_t*>(data);
        return TRUE;
    };
    e_cal_recur_generate_instances_sync(series, from, to, each, &count, nullptr, nullptr, utc, nullptr, nullptr);
    // The two times were created here and must be released; the UTC zone belongs to the library
    // and must not be.
    g_object_unref(from);
    g_object_unref(to);
    return count;
}

// A half-hour event repeating by one of the hostile rules.
ICalComponent* hostileSeries(const hostile_rules::Rule& rule) {
    // The start and rule texts are put in as they are, so each must be a bare property value
    // without a line end.
    return i_cal_component_new_from_string(("BEGIN:VEVENT\r\nUID:hostile\r\nSUMMARY:Hostile\r\nDTSTART:" + rule.start +
                                            "\r\nDURATION:PT30M\r\nRRULE:" + rule.rule + "\r\nEND:VEVENT\r\n")
                                               .c_str());
}

}  // namespace

TEST(DesktopSeriesGuard, ARuleThatNeverEndsExpandsPromptly) {
    // The rules' inFortnight counts are compared with this window, so moving its start or length
    // means working them out again.
    const std::time_t start = 1797465600;  // 2026-12-17 00:00 UTC
    const std::time_t end = start + 14 * 86400;
    for (const hostile_rules::Rule& rule : hostile_rules::rules()) {
        SCOPED_TRACE(rule.rule);
        ICalComponent* series = hostileSeries(rule);
        ASSERT_TRUE(series);
        // Both the guard and the expansion after it are timed, so a guard that itself ran long
        // would fail too. Parsing is left out.
        const double began = desktopThreadSeconds();
        ICalComponent* guarded = guardedDesktopSeries(series, start, end);
        const std::size_t instances = desktopInstances(guarded, start, end);
        EXPECT_LT(desktopThreadSeconds() - began, 1.0 * testTimeScale);
        EXPECT_EQ(instances, rule.inFortnight);
        // The guarded series is a reference of its own and is released separately from the series
        // it was made from.
        g_object_unref(guarded);
        g_object_unref(series);
    }
}

TEST(DesktopSeriesGuard, AnOrdinarySeriesIsExpandedAsItIs) {
    // A weekly meeting from 2019 in New York, moved forward to the window:
    // the same instances, at the same local time.
    const std::time_t start = 1797465600, end = start + 14 * 86400;
    // The window starts on a Thursday, so it holds 17, 21, 24 and 28 December, four meetings.
    // Thursday the 31st falls outside, because the window ends at midnight UTC that day and the
    // meeting is at 09:00 in New York.
    ICalComponent* series = i_cal_component_new_from_string(
        "BEGIN:VEVENT\r\nUID:weekly\r\nDTSTART;TZID=America/New_York:20190107T090000\r\n"
        "DTEND;TZID=America/New_York:20190107T100000\r\nRRULE:FREQ=WEEKLY;BYDAY=MO,TH\r\nEND:VEVENT\r\n");
    ASSERT_TRUE(series);
    ICalComponent* guarded = guardedDesktopSeries(series, start, end);
    // Equal counts alone could hide both being wrong, hence the fixed number as well.
    EXPECT_EQ(desktopInstances(guarded, start, end), desktopInstances(series, start, end));
    EXPECT_EQ(desktopInstances(guarded, start, end), 4u);
    gchar* text = i_cal_component_as_ical_string(guarded);
    // A start in 2026 shows that the series was moved forward from 2019, and the TZID that it
    // still follows New York time instead of a fixed offset.
    EXPECT_NE(std::string(text).find("DTSTART;TZID=America/New_York:2026"), std::string::npos) << text;
    EXPECT_NE(std::string(text).find("DTEND;TZID=America/New_York:2026"), std::string::npos) << text;
    // The text was allocated for the caller, so it is freed here, after the checks that print it.
    g_free(text);
    g_object_unref(guarded);
    g_object_unref(series);
}

TEST(DesktopSeriesGuard, ARuleInAnotherCalendarShowsOnItsDays) {
    // The Chinese new year from 2013, read for 2026: 17 February.
    const std::time_t start = 1767225600, end = 1798761600;  // 2026 in UTC
    ICalComponent* series = i_cal_component_new_from_string(
        "BEGIN:VEVENT\r\nUID:year\r\nDTSTART;VALUE=DATE:20130210\r\nRRULE:RSCALE=CHINESE;FREQ=YEARLY\r\n"
        "SUMMARY:New year\r\nEND:VEVENT\r\n");
    ASSERT_TRUE(series);
    ICalComponent* guarded = guardedDesktopSeries(series, start, end);
    std::vector<std::time_t> starts;
    ICalTimezone* utc = i_cal_timezone_get_utc_timezone();
    ICalTime* from = i_cal_time_new_from_timet_with_zone(start, FALSE, utc);
    ICalTime* to = i_cal_time_new_from_timet_with_zone(end, FALSE, utc);
    // Collects the starts instead of counting them, since here the day matters. A date without a
    // time is read as midnight UTC.
    const auto each = [](ICalComponent*, ICalTime* instanceStart, ICalTime*, gpointer data, GCancellable*,
                         GError**) -> gboolean {
        static_cast<std::vector<std::time_t>*>(data)->push_back(
            i_cal_time_as_timet_with_zone(instanceStart, i_cal_timezone_get_utc_timezone()));
        return TRUE;
    };
    e_cal_recur_generate_instances_sync(guarded, from, to, each, &starts, nullptr, nullptr, utc, nullptr, nullptr);
    EXPECT_EQ(starts, std::vector<std::time_t>{1771286400});  // 2026-02-17
    g_object_unref(from);
    g_object_unref(to);
    g_object_unref(guarded);
    g_object_unref(series);
}

TEST(DesktopSeriesGuard, ASeriesTheAppStepsHasTheSameOccurrencesMadeHereAsFromLibecal) {
    const std::time_t start = 1797465600;
    const std::time_t end = start + 14 * 86400;
    // Counts the rules that took the stepped path, for the check after the loop.
    std::size_t stepped = 0;
    for (const hostile_rules::Rule& rule : hostile_rules::rules()) {
        SCOPED_TRACE(rule.rule);
        ICalComponent* series = hostileSeries(rule);
        ASSERT_TRUE(series);
        ICalComponent* guarded = guardedDesktopSeries(series, start, end);
        // Borrowed pointers into the two objects, valid only while those are held, so both are
        // released at the end of the loop body.
        auto* native = static_cast<icalcomponent*>(i_cal_object_get_native(I_CAL_OBJECT(series)));
        auto* copy = static_cast<icalcomponent*>(i_cal_object_get_native(I_CAL_OBJECT(guarded)));
        std::size_t here = 0;
        bool wasStepped = false;
        {
            // Held while the native components are read, and handed to desktopSteppedInstances as
            // well. The block ends before desktopInstances is called, so libecal runs without this
            // lock.
            const LibicalLock guard;
            wasStepped = desktopSeriesWasStepped(native, copy);
            if (wasStepped)
                for (const DesktopInstance& occurrence : desktopSteppedInstances(guard, copy, {}, {})) {
                    // A start without a zone is read as UTC, the zone the libecal expansion is
                    // given as its default. The cast is needed because the conversion takes a
                    // non-const zone.
                    icaltimezone* zone = occurrence.start.zone ? const_cast<icaltimezone*>(occurrence.start.zone)
                                                               : icaltimezone_get_utc_timezone();
                    const std::time_t from = icaltime_as_timet_with_zone(occurrence.start, zone);
                    // The event lasts 1800 seconds, and overlap is what counts: one that starts 15
                    // minutes before the window is included, one that ends exactly at its start is
                    // not.
                    if (from < end && from + 1800 > start) ++here;
                }
        }
        if (wasStepped) {
            ++stepped;
            EXPECT_EQ(here, desktopInstances(guarded, start, end));
        }
        g_object_unref(guarded);
        g_object_unref(series);
    }
    // Without this the test would pass even if no rule were stepped and nothing had been compared.
    EXPECT_GT(stepped, 0u);
}
