/*
 * Tests how ClockEvents reports a new local day, a changed zone and a set clock, without waiting
 * for a real midnight. Most tests build it through a fixture whose clock is a plain member: a test
 * moves that clock, then runs the event loop or calls didWake() or clockWasSet(), and checks the
 * signals counted by spies and the midnight the object is armed for. Zone changes come from
 * replacing a link in a temporary folder, with a callback that counts the refreshes.
 */
#include <cmath>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTimer>

#include "calendardata/day_calendar.h"
#include "event_loop.h"
#include "platform/clock_events.h"
#include "temporary_folder.h"

using namespace perchlight;

namespace {

// UTC has no daylight saving, so adding hours as seconds to the start of the day is exact: hour 22
// is 79,200 seconds on.
Date utc(int year, int month, int day, int hour = 0, int minute = 0) {
    return DayCalendar::utc().startOfDay(CivilDay{year, month, day}).adding(hour * 3600.0 + minute * 60.0);
}

// A clock the test moves, a pinned zone and no real zone file or timerfd.
class ClockEventsTest : public ::testing::Test {
protected:
    void SetUp() override { ensureCoreApplication(); }

    // The callbacks capture this and read the members when called, so a later write to now moves
    // the clock of an object already built. The object must not outlive the fixture.
    std::unique_ptr<ClockEvents> make(const char* zone, Date start) {
        now = start;
        ClockEvents::Options options;
        options.now = [this] { return now; };
        options.calendar = DayCalendar::inZone(zone);
        options.zoneFolder = QString::fromStdString(folder.path());
        options.refreshZone = [this] {
            ++refreshes;
            return zoneChanges;
        };
        options.watchClockSet = false;
        return std::make_unique<ClockEvents>(std::move(options));
    }

    // Finds the timer through Qt's object tree, so it must be a QTimer child of events. The result
    // -1 means no timer or a stopped one.
    static int armedMilliseconds(const ClockEvents& events) {
        const auto* timer = events.findChild<QTimer*>();
        return timer != nullptr && timer->isActive() ? timer->interval() : -1;
    }

    // Renames a fresh link over the old one, so localtime is never absent in between. The target
    // need not exist, as a symlink may dangle, and the rename frees localtime.new for the next
    // call.
    void replaceZoneFile(const std::string& target) {
        const std::filesystem::path path = std::filesystem::path(folder.path()) / "localtime";
        const std::filesystem::path fresh = std::filesystem::path(folder.path()) / "localtime.new";
        std::filesystem::create_symlink(target, fresh);
        std::filesystem::rename(fresh, path);
    }

    Date now;
    TemporaryFolder folder;
    int refreshes = 0;
    bool zoneChanges = true;
};

}  // namespace

TEST_F(ClockEventsTest, ArmsForTheNextLocalMidnightOnDaylightSavingDays) {
    struct Case {
        const char* zone;
        Date noon;
        Date midnight;
    };
    const Case cases[] = {
        {"Europe/Berlin", utc(2024, 3, 31, 10), utc(2024, 3, 31, 22)},  // a 23-hour day
        {"Europe/Berlin", utc(2024, 10, 27, 11), utc(2024, 10, 27, 23)},  // a 25-hour day
        {"America/Santiago", utc(2024, 9, 7, 16), utc(2024, 9, 8, 4)},  // midnight skipped: 01:00
        {"America/Santiago", utc(2024, 9, 8, 15), utc(2024, 9, 9, 3)},
        {"America/Santiago", utc(2024, 4, 6, 15), utc(2024, 4, 7, 4)},  // 23:00 twice, then midnight
    };
    for (const auto& c : cases) {
        const auto events = make(c.zone, c.noon);
        EXPECT_EQ(events->armedMidnight(), c.midnight) << c.zone << " " << c.noon.sinceReference;
        // The wait runs one millisecond past midnight and is rounded up: in the first case 12
        // hours, so 43,200 seconds plus 0.001.
        EXPECT_EQ(armedMilliseconds(*events), static_cast<int>(std::ceil((c.midnight.since(c.noon) + 0.001) * 1000)))
            << c.zone << " " << c.noon.sinceReference;
    }
}

TEST_F(ClockEventsTest, MidnightAnnouncesTheDayOnceAndRearms) {
    const Date midnight = utc(2024, 9, 8, 4);  // Santiago's 01:00 on its first summer day
    // Starts 10 ms before midnight, so the timer runs out within the 60 ms of looping below while
    // now stands still.
    const auto events = make("America/Santiago", midnight.adding(-0.01));
    QSignalSpy days(events.get(), &ClockEvents::dayChanged);

    // The timer fires while the clock still reads before midnight (a timer
    // may run early): nothing is announced and it waits again.
    spinUntil([] { return false; }, 60);
    EXPECT_EQ(days.count(), 0);
    EXPECT_EQ(events->armedMidnight(), midnight);
    EXPECT_GT(armedMilliseconds(*events), 0);

    now = midnight.adding(0.001);
    // Nothing tells the object that now has moved; the timer it armed again has to find out.
    ASSERT_TRUE(days.wait(1000));
    EXPECT_EQ(days.count(), 1);
    EXPECT_EQ(events->armedMidnight(), utc(2024, 9, 9, 3));  // after a 23-hour day
    EXPECT_GT(armedMilliseconds(*events), 22 * 3600 * 1000);
}

TEST_F(ClockEventsTest, WakeAndClockSetRederiveTheDay) {
    const auto events = make("Europe/Berlin", utc(2024, 6, 1, 10));
    QSignalSpy days(events.get(), &ClockEvents::dayChanged);
    QSignalSpy sets(events.get(), &ClockEvents::clockSet);

    now = utc(2024, 6, 1, 20);  // woke the same day
    events->didWake();
    EXPECT_EQ(days.count(), 0);
    EXPECT_EQ(events->armedMidnight(), utc(2024, 6, 1, 22));

    now = utc(2024, 6, 4, 7);  // slept over three midnights: one announcement
    events->didWake();
    EXPECT_EQ(days.count(), 1);
    EXPECT_EQ(events->armedMidnight(), utc(2024, 6, 4, 22));

    // From June 4 to June 3 is a change of day as well, so a step backwards is announced too.
    now = utc(2024, 6, 3, 7);  // clock set back a day
    events->clockWasSet();
    EXPECT_EQ(sets.count(), 1);
    EXPECT_EQ(days.count(), 2);
    EXPECT_EQ(events->armedMidnight(), utc(2024, 6, 3, 22));
}

TEST_F(ClockEventsTest, ReplacedZoneFileRefreshesTheZoneBeforeAnnouncing) {
    replaceZoneFile("zoneinfo/Europe/Berlin");
    const auto events = make("Europe/Berlin", utc(2024, 6, 1, 10));
    QSignalSpy zones(events.get(), &ClockEvents::timeZoneChanged);
    int refreshesWhenAnnounced = -1;
    // The slot copies the counter during the signal: 1 means the refresh had already run, 0 would
    // mean the signal came first.
    QObject::connect(events.get(), &ClockEvents::timeZoneChanged, [&] { refreshesWhenAnnounced = refreshes; });

    // Another file in the folder is not the zone.
    std::ofstream(std::filesystem::path(folder.path()) / "hostname") << "desk\n";
    QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
    EXPECT_EQ(refreshes, 0);

    replaceZoneFile("zoneinfo/America/Santiago");
    ASSERT_TRUE(spinUntil([&] { return zones.count() == 1; }, 2000));
    EXPECT_EQ(refreshesWhenAnnounced, 1);

    // A TZ in the environment fixes the zone: the refresh reports no change.
    zoneChanges = false;
    replaceZoneFile("zoneinfo/Asia/Tokyo");
    // Waits for the refresh, since no signal is expected; reaching 2 also shows that the first
    // replacement did not end the watch.
    ASSERT_TRUE(spinUntil([&] { return refreshes == 2; }, 2000));
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(zones.count(), 1);
}

TEST_F(ClockEventsTest, KernelReportsClockChanges) {
    ClockEvents events;
    EXPECT_TRUE(events.watchesClockSet());
    EXPECT_GT(events.armedMidnight(), Date::now());
}
