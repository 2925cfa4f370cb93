// An event made by khal in the same folder shows in the calendar read.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "calendardata/day_calendar.h"
#include "calendarstore/vdir_calendar_store.h"
#include "platform/child_process.h"
#include "temporary_folder.h"

using namespace perchlight;
namespace fs = std::filesystem;

// Runs the real khal program to write a weekly event into a temporary folder, then reads that
// folder with readCalendarSnapshot and compares what comes back. The config, khal's database and
// its home all sit under the same temporary folder. khal has to finish successfully before the
// read, since its output is the only event data there.
TEST(KhalInterop, AnEventMadeByKhalShowsInTheFetch) {
    const char* path = std::getenv("PATH");
    const auto khal = findExecutableInPath("khal", path ? path : "/usr/bin:/bin");
    // The skip returns from the test, so khal holds a path wherever it is dereferenced below.
    if (!khal) GTEST_SKIP() << "khal is not installed (scripts/deps.sh installs it)";
    TemporaryFolder temporary;
    const fs::path base = temporary.path();
    fs::create_directories(base / "calendars" / "work");
    fs::create_directories(base / "home");
    // The stream is a temporary that closes at the end of this statement, so the config is fully
    // on disk before khal starts.
    std::ofstream(base / "config") << "[calendars]\n[[work]]\npath = " << (base / "calendars" / "work").string()
                                   << "\ntype = calendar\n[locale]\ntimeformat = %H:%M\ndateformat = %Y-%m-%d\n"
                                      "longdateformat = %Y-%m-%d\ndatetimeformat = %Y-%m-%d %H:%M\n"
                                      "longdatetimeformat = %Y-%m-%d %H:%M\ndefault_timezone = Europe/Berlin\n"
                                      "local_timezone = Europe/Berlin\n[default]\ndefault_calendar = work\n"
                                      "[sqlite]\npath = "
                                   << (base / "khal.db").string() << "\n";

    ProcessRequest request;
    request.spawn.executable = *khal;
    // The date after -u ends the repetition; the next one, 2026-03-10, is the first day, followed
    // by start time, end time and title.
    request.spawn.arguments = {"-c",         (base / "config").string(),
                               "new",        "-a",
                               "work",       "-r",
                               "weekly",     "-u",
                               "2026-03-24", "2026-03-10",
                               "09:00",      "10:00",
                               "Standup"};
    request.spawn.environment = std::vector<std::string>{"PATH=/usr/bin:/bin", "HOME=" + (base / "home").string(),
                                                         "TZ=Europe/Berlin", "LANG=C.UTF-8"};
    request.spawn.pipeStandardError = true;
    const ProcessResult made = runProcess(request);
    ASSERT_TRUE(made.succeeded()) << made.standardError << made.startError;

    const DayCalendar utc = DayCalendar::utc();
    const DateInterval march{utc.startOfDay(CivilDay{2026, 3, 1}), utc.startOfDay(CivilDay{2026, 4, 1})};
    const auto read = readCalendarSnapshot(VdirFolder((base / "calendars").string()), march, {"work"}, "Europe/Berlin",
                                           {}, CancellationToken());
    // If the read returned an error instead, std::get throws and the test fails here.
    const auto& snapshot = std::get<CalendarSnapshot>(read);
    ASSERT_EQ(snapshot.calendars.size(), 1u);
    std::vector<double> starts;
    for (const CalendarEvent& event : snapshot.events) {
        EXPECT_EQ(event.title, "Standup");
        starts.push_back(event.start.sinceReference);
    }
    // Sorted so that the comparison doesn't depend on the order of the snapshot's events.
    std::sort(starts.begin(), starts.end());
    // Berlin is an hour ahead of UTC until 29 March 2026, so khal's 09:00 on the 10th is at(10,
    // 8).
    const auto at = [&utc](int day, int hour) {
        return utc.instantOf(CivilDay{2026, 3, day}, hour * 3600.0).sinceReference;
    };
    // khal writes "until the 24th" as UNTIL the 24th's local midnight, and
    // lists the 10th and the 17th itself.
    EXPECT_EQ(starts, (std::vector<double>{at(10, 8), at(17, 8)}));
}
