/*
 * Checks how a countdown, calendar events and reminders become notices at a given moment. Each
 * derive function appends events to a schedule and sets its boundary, the next wall-clock time at
 * which the outcome changes by itself. Windows are judged in wall time, while event expiry is in
 * uptime, so the tests pass both clocks in and compare converted values. Receipts from earlier
 * notices can silence or revive an event. The last test runs all sources together through
 * deriveScheduledEvents, which adds the settings, card and permission checks.
 */
#include <gtest/gtest.h>

#include <string>

#include "smartfocus/smart_focus_scheduled_events.h"

namespace perchlight {
namespace {

// 2025-01-06 00:00:00 UTC plus a time of day.
Date at(int hours, int minutes, double seconds = 0) {
    // For example, at(10, 0) is 1736157600 and at(12, 0) is 1736164800, the numbers that appear in
    // the expected ids below.
    return Date::fromUnix(1736121600.0 + hours * 3600 + minutes * 60 + seconds);
}

// Keeps the order of the schedule, so comparing the result checks the order of the events as well
// as their ids.
std::vector<std::string> ids(const SmartFocusSchedule& schedule) {
    std::vector<std::string> result;
    for (const auto& event : schedule.events) result.push_back(event.id());
    return result;
}

// The uptime that matches the wall time of each case. An expiry is this value plus the wall-clock
// seconds left, so 300 seconds to go gives 5300.
const double uptimeNow = 5000;

// ---- countdown timer

SmartFocusCountdown runningTimer() {
    // With a deadline of 12:00 and five warning minutes, the warning window opens at 11:55. The
    // activity id is given in lower case, but event ids spell it in upper case.
    SmartFocusCountdown countdown;
    countdown.runState = SmartFocusCountdown::RunState::running;
    countdown.deadline = at(12, 0);
    countdown.warningMinutes = 5;
    countdown.activityID = *Uuid::parse("6a1b2c3d-0000-4000-8000-00000000abcd");
    return countdown;
}

TEST(SmartFocusCountdownEventsTest, WarningWindowAndBoundaries) {
    const std::string warningID = "timer:6A1B2C3D-0000-4000-8000-00000000ABCD:warning";
    // One moment of the run, with the boundary expected then; an empty boundary means nothing more
    // will change by itself.
    struct Case {
        Date wall;
        bool warning;
        std::optional<Date> boundary;
    };
    // The window includes its start and excludes its end: 11:55 already warns and 12:00 no longer
    // does. The boundary moves along with it, first to the start of the warning, then to the
    // deadline, then to nothing.
    const Case cases[] = {
        {at(11, 50), false, at(11, 55)},   {at(11, 54, 59.5), false, at(11, 55)}, {at(11, 55), true, at(12, 0)},
        {at(11, 59, 59), true, at(12, 0)}, {at(12, 0), false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wall.unixSeconds());
        SmartFocusSchedule schedule;
        deriveCountdownEvents(schedule, runningTimer(), c.wall, uptimeNow, SmartFocusReceipts());
        EXPECT_EQ(schedule.boundary, c.boundary);
        // Asserted rather than expected, since front() on an empty list would be undefined.
        ASSERT_EQ(schedule.events.size(), c.warning ? 1u : 0u);
        if (c.warning) {
            const auto& event = schedule.events.front();
            EXPECT_EQ(event.id(), warningID);
            EXPECT_EQ(event.kind(), SmartFocusKind::timerWarning);
            EXPECT_EQ(event.title(), "Timer finishing soon");
            EXPECT_EQ(event.target(), (SmartFocusTarget{CornerApp::timer, std::nullopt}));
            EXPECT_EQ(event.expiresAt(), uptimeNow + at(12, 0).since(c.wall));  // until the deadline
        }
    }

    SmartFocusCountdown noWarning = runningTimer();
    // Without warning minutes the deadline still matters as a boundary, so a refresh happens when
    // the timer runs out.
    noWarning.warningMinutes.reset();
    SmartFocusSchedule schedule;
    deriveCountdownEvents(schedule, noWarning, at(11, 58), uptimeNow, SmartFocusReceipts());
    EXPECT_TRUE(schedule.events.empty());
    EXPECT_EQ(schedule.boundary, at(12, 0));

    SmartFocusCountdown paused = runningTimer();
    // A paused run keeps its old deadline and warning minutes, but they must produce neither an
    // event nor a boundary, because the deadline does not hold while time stands still.
    paused.runState = SmartFocusCountdown::RunState::paused;
    SmartFocusSchedule none;
    deriveCountdownEvents(none, paused, at(11, 58), uptimeNow, SmartFocusReceipts());
    EXPECT_TRUE(none.events.empty());
    EXPECT_FALSE(none.boundary);
}

// Fields are filled in from the weakest to the strongest, and each one overrides those before it:
// deadline, then completion time, then activity id. The half second in the completion time shows
// which of the two times is in use.
TEST(SmartFocusCountdownEventsTest, KeyFallsBackToTheTimesOfTheRun) {
    SmartFocusCountdown countdown;
    EXPECT_EQ(countdownKey(countdown), "-62135769600.0");  // the distant past, in seconds since 1970
    countdown.deadline = at(12, 0);
    EXPECT_EQ(countdownKey(countdown), "1736164800.0");
    countdown.completedAt = at(12, 0, 0.5);
    EXPECT_EQ(countdownKey(countdown), "1736164800.5");
    countdown.activityID = *Uuid::parse("6a1b2c3d-0000-4000-8000-00000000abcd");
    EXPECT_EQ(countdownKey(countdown), "6A1B2C3D-0000-4000-8000-00000000ABCD");
}

// A completion is announced without a receipt only while it is fresh: one minute late is accepted,
// ten minutes late is not.
TEST(SmartFocusCountdownEventsTest, LateCompletionsNeedAReceipt) {
    SmartFocusCountdown completed;
    completed.runState = SmartFocusCountdown::RunState::completed;
    completed.completedAt = at(12, 0);
    completed.deadline = at(12, 0);
    const std::string finishedID = "timer:1736164800.0:finished";

    SmartFocusSchedule recent;
    deriveCountdownEvents(recent, completed, at(12, 1), uptimeNow, SmartFocusReceipts());
    ASSERT_EQ(ids(recent), std::vector<std::string>{finishedID});
    EXPECT_EQ(recent.events.front().title(), "Timer finished");
    // A finished timer stays valid for 365 days, which is 31,536,000 seconds counted from the
    // completion; the 60 seconds already gone are taken off.
    EXPECT_EQ(recent.events.front().expiresAt(), uptimeNow + 31'536'000.0 - 60);

    SmartFocusSchedule unseen;
    deriveCountdownEvents(unseen, completed, at(12, 10), uptimeNow, SmartFocusReceipts());
    EXPECT_TRUE(unseen.events.empty());
    EXPECT_FALSE(unseen.boundary);

    SmartFocusReceipts receipts;
    // A receipt that says merely shown is enough. It proves the notice had appeared before, so it
    // may come back even though the completion is ten minutes old.
    receipts.record(finishedID, false, at(12, 0, 1));
    SmartFocusSchedule seen;
    deriveCountdownEvents(seen, completed, at(12, 10), uptimeNow, receipts);
    EXPECT_EQ(ids(seen), std::vector<std::string>{finishedID});

    SmartFocusSchedule ahead;  // a completion still ahead of a wall clock that was set back
    deriveCountdownEvents(ahead, completed, at(11, 59), uptimeNow, SmartFocusReceipts());
    EXPECT_TRUE(ahead.events.empty());
    EXPECT_EQ(ahead.boundary, at(12, 0));
}

// ---- calendar

CalendarEvent meeting(const std::string& id, Date start, Date end, const std::string& calendar = "work") {
    // The external id differs from the plain id on purpose, so that tests can tell which of the
    // two ends up in an event id and which in a target. The occurrence start equals the start
    // unless a test changes it.
    CalendarEvent event;
    event.id = id;
    event.calendarID = calendar;
    event.externalID = "ext-" + id;
    event.title = "Standup";
    event.start = start;
    event.end = end;
    event.occurrenceStart = start;
    return event;
}

TEST(CalendarEventsTest, SoonAndNowWindows) {
    // Made of the external id, the occurrence start and the actual start, the last two being equal
    // for this meeting.
    const std::string key = "calendar:ext-m:1736157600.0:1736157600.0";
    // One moment before or during the meeting. The lifetime is in seconds and is set just when an
    // event is expected.
    struct Case {
        Date wall;
        Date end;  // of the meeting
        std::vector<std::string> made;
        std::optional<double> lifetime;  // of the one event made
        std::optional<Date> boundary;
    };
    // The first notice covers the five minutes before the start and expires at the start, so at
    // 9:55 it has 300 seconds. The second covers two minutes from the start, or less if the
    // meeting ends sooner: 120 seconds at 10:00, but 60 for the meeting that ends at 10:01. Once
    // the meeting has started there is no boundary left.
    const Case cases[] = {
        {at(9, 54, 59), at(11, 0), {}, std::nullopt, at(9, 55)},
        {at(9, 55), at(11, 0), {key + ":soon"}, 300, at(10, 0)},
        {at(9, 59, 59.5), at(11, 0), {key + ":soon"}, 0.5, at(10, 0)},
        {at(10, 0), at(11, 0), {key + ":now"}, 120, std::nullopt},
        {at(10, 1, 59), at(11, 0), {key + ":now"}, 1, std::nullopt},
        {at(10, 2), at(11, 0), {}, std::nullopt, std::nullopt},
        {at(10, 0), at(10, 1), {key + ":now"}, 60, std::nullopt},  // a one-minute meeting
        {at(10, 1), at(10, 1), {}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wall.unixSeconds());
        SmartFocusSchedule schedule;
        deriveCalendarEvents(schedule, {meeting("m", at(10, 0), c.end)}, {"work"}, c.wall, uptimeNow,
                             SmartFocusReceipts());
        EXPECT_EQ(ids(schedule), c.made);
        EXPECT_EQ(schedule.boundary, c.boundary);
        if (c.lifetime) {
            ASSERT_EQ(schedule.events.size(), 1u);
            const auto& event = schedule.events.front();
            EXPECT_EQ(event.expiresAt(), uptimeNow + *c.lifetime);
            // The target carries the plain event id, not the external id used in the key.
            EXPECT_EQ(event.target(), (SmartFocusTarget{CornerApp::calendar, "m"}));
            const bool soon = event.kind() == SmartFocusKind::calendarSoon;
            EXPECT_EQ(event.title(), soon ? "Soon · Standup" : "Starting now · Standup");
        }
    }
}

// Both copies share the external id and the times, so they have the same occurrence key and count
// as one meeting.
TEST(CalendarEventsTest, OneMeetingInTwoCalendarsMakesOnePair) {
    auto second = meeting("b-copy", at(10, 0), at(11, 0), "home");
    second.externalID = "ext-shared";
    auto first = meeting("a-copy", at(10, 0), at(11, 0), "work");
    first.externalID = "ext-shared";
    SmartFocusSchedule schedule;
    // The copy with the larger id is passed first, so the winner cannot be a result of input
    // order.
    deriveCalendarEvents(schedule, {second, first}, {"work", "home"}, at(10, 0, 30), uptimeNow, SmartFocusReceipts());
    ASSERT_EQ(schedule.events.size(), 1u);
    EXPECT_EQ(schedule.events.front().target().itemID, "a-copy");  // the smaller id
}

TEST(CalendarEventsTest, SkippedEvents) {
    auto withoutExternal = meeting("plain", at(10, 0), at(11, 0));
    // Without an external id the key falls back to the plain id. The changed occurrence start
    // shows that it comes before the actual start in the key, with its fraction kept.
    withoutExternal.externalID.reset();
    withoutExternal.occurrenceStart = at(9, 0, 0.25);
    EXPECT_EQ(calendarOccurrenceKey(withoutExternal), "calendar:plain:1736154000.25:1736157600.0");

    struct Case {
        const char* name;
        // A plain function pointer is enough, because the lambdas capture nothing. Each one spoils
        // a single property of an otherwise valid meeting.
        void (*change)(CalendarEvent&);
    };
    const Case cases[] = {
        {"all day", [](CalendarEvent& e) { e.isAllDay = true; }},
        {"free", [](CalendarEvent& e) { e.isFree = true; }},
        {"declined", [](CalendarEvent& e) { e.isDeclined = true; }},
        {"cancelled", [](CalendarEvent& e) { e.isCancelled = true; }},
        {"ends at its start", [](CalendarEvent& e) { e.end = e.start; }},
        {"ends before its start", [](CalendarEvent& e) { e.end = e.start.adding(-60); }},
        {"calendar not chosen", [](CalendarEvent& e) { e.calendarID = "other"; }},
    };
    for (const Case& c : cases) {
        auto event = meeting("m", at(10, 0), at(11, 0));
        c.change(event);
        SmartFocusSchedule schedule;
        // At 9:57 the unchanged meeting would be inside its first window, so an empty schedule is
        // due to the change alone. The missing boundary shows that a skipped meeting does not
        // cause a later refresh either.
        deriveCalendarEvents(schedule, {event}, {"work"}, at(9, 57), uptimeNow, SmartFocusReceipts());
        EXPECT_TRUE(schedule.events.empty()) << c.name;
        EXPECT_FALSE(schedule.boundary) << c.name;
    }
    SmartFocusSchedule noCalendars;
    // An empty selection means no calendars, not all of them.
    deriveCalendarEvents(noCalendars, {meeting("m", at(10, 0), at(11, 0))}, {}, at(9, 57), uptimeNow,
                         SmartFocusReceipts());
    EXPECT_TRUE(noCalendars.events.empty());
}

TEST(CalendarEventsTest, AnAcknowledgedNoticeSilencesTheOccurrence) {
    const auto event = meeting("m", at(10, 0), at(11, 0));
    // Acknowledging either notice silences both. The two wall times fall into the first and second
    // window, so a receipt for the later notice also suppresses the earlier one.
    for (const std::string& acknowledged : {calendarSoonID(event), calendarNowID(event)}) {
        SmartFocusReceipts receipts;
        receipts.record(acknowledged, true, at(9, 56));
        for (const Date wall : {at(9, 57), at(10, 0, 30)}) {
            SmartFocusSchedule schedule;
            deriveCalendarEvents(schedule, {event}, {"work"}, wall, uptimeNow, receipts);
            EXPECT_TRUE(schedule.events.empty()) << acknowledged;
        }
    }
    SmartFocusReceipts shownOnly;
    // The same id as before with the flag false, which leaves the event in place.
    shownOnly.record(calendarSoonID(event), false, at(9, 56));
    SmartFocusSchedule schedule;
    deriveCalendarEvents(schedule, {event}, {"work"}, at(9, 57), uptimeNow, shownOnly);
    EXPECT_EQ(schedule.events.size(), 1u);  // shown is not dealt with
}

// ---- reminders

TEST(SmartFocusReminderEventsTest, DueWindow) {
    // Due at 9:00 and announced for ten minutes, with the end excluded: 9:09:59 still makes an
    // event and 9:10 does not.
    SmartFocusReminder reminder{"r1", "Call back", false, at(9, 0), false};
    struct Case {
        Date wall;
        bool made;
        std::optional<Date> boundary;
    };
    for (const Case& c : {Case{at(8, 59), false, at(9, 0)}, Case{at(9, 0), true, std::nullopt},
                          Case{at(9, 9, 59), true, std::nullopt}, Case{at(9, 10), false, std::nullopt}}) {
        SCOPED_TRACE(c.wall.unixSeconds());
        SmartFocusSchedule schedule;
        // Unlike the other two derivations, this one takes no receipts, so an acknowledged
        // reminder is still derived here.
        deriveReminderEvents(schedule, {reminder}, c.wall, uptimeNow);
        EXPECT_EQ(schedule.boundary, c.boundary);
        ASSERT_EQ(schedule.events.size(), c.made ? 1u : 0u);
        if (c.made) {
            const auto& event = schedule.events.front();
            EXPECT_EQ(event.id(), "reminder:r1:1736154000.0");
            EXPECT_EQ(event.title(), "Due · Call back");
            EXPECT_EQ(event.target(), (SmartFocusTarget{CornerApp::reminders, "r1"}));
            EXPECT_EQ(event.kind(), SmartFocusKind::reminderDue);
            // Expiry is at the end of the ten minutes, not ten minutes from now: 5600 when derived
            // at 9:00, but 5001 at 9:09:59.
            EXPECT_EQ(event.expiresAt(), uptimeNow + at(9, 10).since(c.wall));
        }
    }
    // Three copies, each failing one condition, are checked together at 9:01, when the original
    // would be due. None may leave an event or a boundary.
    SmartFocusReminder allDay = reminder;
    allDay.dueIsAllDay = true;
    SmartFocusReminder completed = reminder;
    completed.isCompleted = true;
    SmartFocusReminder undated = reminder;
    undated.dueDate.reset();
    SmartFocusSchedule schedule;
    deriveReminderEvents(schedule, {allDay, completed, undated}, at(9, 1), uptimeNow);
    EXPECT_TRUE(schedule.events.empty());
    EXPECT_FALSE(schedule.boundary);
}

// ---- the whole refresh

TEST(SmartFocusScheduledEventsTest, EachSourceNeedsItsCardModeAndPermission) {
    SmartFocusScheduledSources sources;
    sources.countdown = runningTimer();
    sources.calendarAuthorized = true;
    sources.calendarEvents = {meeting("m", at(12, 0), at(13, 0))};
    sources.calendarIDs = {"work"};
    sources.remindersAuthorized = true;
    sources.reminders = {SmartFocusReminder{"r1", "Call back", false, at(11, 50), false}};
    SmartFocusSettings settings;
    settings.enabled = true;
    const std::set<CornerApp> all{CornerApp::timer, CornerApp::calendar, CornerApp::reminders};
    // Chosen so that all three windows are open at once: the timer warns from 11:55, the 12:00
    // meeting is announced from 11:55, and the 11:50 reminder runs until 12:00.
    const Date wall = at(11, 56);

    auto schedule = deriveScheduledEvents(sources, settings, all, wall, uptimeNow, SmartFocusReceipts());
    // The order is part of the check: timer, then calendar, then reminders.
    EXPECT_EQ(ids(schedule),
              (std::vector<std::string>{"timer:6A1B2C3D-0000-4000-8000-00000000ABCD:warning",
                                        "calendar:ext-m:1736164800.0:1736164800.0:soon", "reminder:r1:1736164200.0"}));
    // The timer deadline and the start of the meeting fall on the same moment, and the schedule
    // holds a single boundary for them.
    EXPECT_EQ(schedule.boundary, at(12, 0));

    // Each variant closes one gate for one source: permission for the calendar, mode for the
    // timer, and the set of cards for reminders. The other two sources must stay, hence two events
    // each time.
    auto withoutCalendarPermission = sources;
    withoutCalendarPermission.calendarAuthorized = false;
    auto timerOff = settings;
    timerOff.setMode(CornerApp::timer, SmartFocusMode::off);
    const std::set<CornerApp> noReminders{CornerApp::timer, CornerApp::calendar};

    EXPECT_EQ(deriveScheduledEvents(withoutCalendarPermission, settings, all, wall, uptimeNow, {}).events.size(), 2u);
    EXPECT_EQ(deriveScheduledEvents(sources, timerOff, all, wall, uptimeNow, {}).events.size(), 2u);
    EXPECT_EQ(deriveScheduledEvents(sources, settings, noReminders, wall, uptimeNow, {}).events.size(), 2u);

    // The main switch overrides everything else. With it off there is no boundary either, so
    // nothing asks for another refresh.
    settings.enabled = false;
    const auto off = deriveScheduledEvents(sources, settings, all, wall, uptimeNow, {});
    EXPECT_TRUE(off.events.empty());
    EXPECT_FALSE(off.boundary);
}

}  // namespace
}  // namespace perchlight
