/*
 * Drives AppModel against fake services that write the calls they get into a shared CallLog, and
 * compares that log, the store and the published signals with what is expected. Work the model
 * defers runs when a test calls deliverQueued(), so several tests look at the log before and after
 * that call. Order matters in many of the checks, which is why logs are cleared between steps and
 * compared as whole lists. Most tests let ModelFixture build the model; those needing their own
 * environment or an untouched construction log construct AppModel themselves.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <filesystem>

#include "calendardata/day_calendar.h"
#include "event_loop.h"
#include "model_fakes.h"
#include "platform/clock_events.h"
#include "temporary_folder.h"

namespace perchlight::testing {
namespace {

using App = CornerApp;

// Picks out one service's calls by name prefix. rfind with position 0 can match nowhere but at the
// start, so "media." finds "media.stop" but not a call with that text further in. Order and
// duplicates are kept, which lets callers compare the result as an exact sequence.
std::vector<std::string> startsWith(const std::vector<std::string>& calls, const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& call : calls)
        if (call.rfind(prefix, 0) == 0) out.push_back(call);
    return out;
}

// Compares the complete log of the constructor, so an added, missing or moved call fails the test.
// The make entries pin the order of creation; smartFocus.start is the one call a service gets
// before the event loop turns.
TEST(Construction, BuildsTheServicesInOrderAndStartsSmartFocusLast) {
    ensureApplication();
    CallLog log;
    InMemoryKeyValueStore store;
    FakeServiceFactory factory(log);
    AppModel model(store, factory, AppModelEnvironment{});
    EXPECT_EQ(log.calls,
              (std::vector<std::string>{"make.media", "make.smartFocus", "make.chromeTabs", "make.pictureInPicture",
                                        "make.experimentalAppSwipe", "make.reminderListOpener", "make.aiUsage",
                                        "make.agents", "make.systemStats", "make.calendar", "make.updates",
                                        "make.pomodoro", "make.timer", "make.reminders", "smartFocus.start"}));
    // Nothing is started before the event loop's first turn.
    deliverQueued();
    // Checked by presence, since the first turn logs many more calls than this; their order is the
    // next test's subject. The store is empty here, so media is started without any stored cards.
    EXPECT_TRUE(log.contains("media.start"));
}

// With media, systemStats and calendar stored, the first turn must switch those three on and tell
// the other five services that they are off. Starting and stopping share one pass, so a service
// whose card is off gets an explicit false instead of silence.
TEST(Construction, TheFirstTurnAlignsTheServicesWithTheStoredCards) {
    ModelFixture fixture;
    fixture.storeApps({App::media, App::systemStats, App::calendar}, App::systemStats);
    ensureApplication();
    AppModelEnvironment environment;
    environment.scheduler = std::make_unique<ClockScheduler>();
    AppModel model(fixture.store, fixture.factory, std::move(environment));
    // Drops the make entries and smartFocus.start from construction, so that the comparison below
    // begins with the first call of the event loop's turn.
    fixture.log.clear();
    deliverQueued();

    const std::vector<std::string> expected{
        "media.start",
        "pomodoro.setAvailable(false)",
        "timer.setAvailable(false)",
        "reminders.setEnabled(false)",
        "aiUsage.setEnabled(false)",
        "agents.setEnabled(false)",
        "systemStats.setVisible(true)",
        "systemStats.setEnabled(true)",
        "calendar.setEnabled(true)",
        "smartFocus.refreshScheduledEvents",
        // The selection is not media: browser operations are reset.
        "chromeTabs.reset",
        "pictureInPicture.reset",
    };
    const auto& calls = fixture.log.calls;
    // Must stop the test when the log is too short: the next line builds a range from begin() to
    // begin() + 12, which would run past the end of a log with fewer calls.
    ASSERT_GE(calls.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + static_cast<long>(expected.size())), expected);
    // The configure calls are not in the twelve pinned above, so they come somewhere after them.
    // Their place among the later calls is left open.
    EXPECT_TRUE(fixture.log.contains("systemStats.configure"));
    EXPECT_TRUE(fixture.log.contains("calendar.configure"));
}

// Runs the model through selection, switching off, sleep, wake and quit with no service behind any
// card. A null check missing on one of these paths would show up here as a crash.
TEST(Construction, AbsentServicesAreSkipped) {
    ModelFixture fixture;
    // The flags have to be cleared before build(), because the factory is asked for the services
    // while the model is being constructed.
    fixture.factory.withMedia = fixture.factory.withSmartFocus = fixture.factory.withBrowser = false;
    fixture.factory.withOpener = fixture.factory.withAIUsage = fixture.factory.withAgents = false;
    fixture.factory.withSystemStats = fixture.factory.withCalendar = fixture.factory.withPomodoro = false;
    fixture.factory.withTimer = fixture.factory.withReminders = false;
    fixture.storeApps({App::media, App::pomodoro}, App::media);
    AppModel& model = fixture.build();
    model.selectApp(App::pomodoro, true);
    model.setApp(App::media, false);
    model.systemWillSleep();
    model.systemDidWake();
    model.prepareForTermination();
    model.stopMediaForTermination();
    model.perform(PlayerGestureAction::seek(10));
    // A card does not need its service to be shown: Pomodoro is enabled and selected, so it stays
    // visible, while hasService() below is false for it as for the rest.
    EXPECT_EQ(model.visibleApp(), App::pomodoro);
    // With no media service to name a player, the name falls back to the app's own.
    EXPECT_EQ(model.playerName(), "Perchlight");
    for (CornerApp app : allCornerApps) EXPECT_FALSE(model.hasService(app));
}

// Reminders is the last of three cards, so the expected media is the first card left in the list
// and not the direct neighbour, Pomodoro. The badge announces the card that took over.
TEST(SetApp, DisablingTheSelectedCardMovesOnWithABadge) {
    ModelFixture fixture;
    fixture.storeApps({App::media, App::pomodoro, App::reminders}, App::reminders);
    AppModel& model = fixture.build();

    model.setApp(App::reminders, false);
    EXPECT_EQ(model.effectiveApps().selected, App::media);
    EXPECT_EQ(model.appSwitchBadge(), App::media);
    // No deliverQueued() comes before these checks: setApp() has reached the services by the time
    // it returns, unlike a change made through preferences(), which arrives a turn later.
    EXPECT_TRUE(fixture.log.contains("reminderListOpener.cancel"));
    EXPECT_TRUE(fixture.log.contains("reminders.setEnabled(false)"));
    // The change must also be in the store, or the card would be back at the next start. The
    // assertion guards the dereference of an optional that is empty when there is no record.
    const auto stored = fixture.store.recordValue("cornerApps");
    ASSERT_TRUE(stored);
    EXPECT_EQ((*stored)["enabled"], nlohmann::json::array({"media", "pomodoro"}));
}

// The empty case of the rule above: with no card left to move to, selection, badge and visible
// card are all nullopt.
TEST(SetApp, DisablingTheLastCardLeavesNoSelectionAndNoBadge) {
    ModelFixture fixture;
    fixture.storeApps({App::pomodoro}, App::pomodoro);
    AppModel& model = fixture.build();
    model.setApp(App::pomodoro, false);
    EXPECT_EQ(model.effectiveApps().selected, std::nullopt);
    EXPECT_EQ(model.appSwitchBadge(), std::nullopt);
    EXPECT_EQ(model.visibleApp(), std::nullopt);
}

// Media is enabled but not selected here, so the stop follows from switching the card off and not
// from losing the selection.
TEST(SetApp, DisablingMediaStopsItAndClosesTheBrowserOperations) {
    ModelFixture fixture;
    fixture.storeApps({App::media, App::pomodoro}, App::pomodoro);
    AppModel& model = fixture.build();
    model.setApp(App::media, false);
    // An exact list, so a second stop or a restart would fail. It also relies on build() handing
    // over a log without the media.start of the first turn.
    EXPECT_EQ(startsWith(fixture.log.calls, "media."), std::vector<std::string>{"media.stop"});
    EXPECT_TRUE(fixture.log.contains("chromeTabs.reset"));
    EXPECT_TRUE(fixture.log.contains("pictureInPicture.reset"));
    // Enabling another card keeps the selection: no badge.
    model.setApp(App::timer, true);
    EXPECT_EQ(model.appSwitchBadge(), std::nullopt);
}

TEST(Pipelines, HidingTheCornerResetsPictureInPictureAndHidesTheStats) {
    ModelFixture fixture;
    fixture.storeApps({App::systemStats}, App::systemStats);
    AppModel& model = fixture.build();
    model.preferences().setShowPlayer(false);
    // Delivered after the setter returned.
    EXPECT_FALSE(fixture.log.contains("pictureInPicture.reset"));
    deliverQueued();
    // Compares the two named services alone: calls to others in the same turn do not matter, but
    // the order between these two does.
    EXPECT_EQ(fixture.log.only({"pictureInPicture.", "systemStats."}),
              (std::vector<std::string>{"pictureInPicture.reset", "systemStats.setVisible(false)"}));
}

TEST(Pipelines, AStoredCardChangeReachesTheServices) {
    ModelFixture fixture;
    fixture.storeApps({App::media}, App::media);
    AppModel& model = fixture.build();
    // Changes the stored cards directly instead of calling setApp(), so the services can learn of
    // it only through the model's queued reaction to the preferences.
    model.preferences().updateApps([](CornerApps& apps) { apps.setEnabled(App::pomodoro, true); });
    EXPECT_FALSE(fixture.log.contains("pomodoro.setAvailable(true)"));
    deliverQueued();
    EXPECT_TRUE(fixture.log.contains("pomodoro.setAvailable(true)"));
}

// Both browser services must get the same snapshot in one turn, tabs first. The model is never
// called in this test; it only has to exist so that its connections to the media service work.
TEST(Pipelines, ASnapshotChangeGoesToChromeTabsThenPictureInPicture) {
    ModelFixture fixture;
    AppModel& model = fixture.build();
    (void)model;
    fixture.factory.media->show(snapshotOf("Song", true));
    deliverQueued();
    EXPECT_EQ(fixture.log.only({"chromeTabs.", "pictureInPicture."}),
              (std::vector<std::string>{"chromeTabs.update(Song)", "pictureInPicture.update(Song)"}));
}

TEST(Pipelines, SmartFocusChangesRecheckTheStatsVisibility) {
    ModelFixture fixture;
    fixture.storeApps({App::media, App::systemStats}, App::media);
    AppModel& model = fixture.build();
    (void)model;
    // The selection stays on media throughout. Setting the field is silent, so it has to be in
    // place before the signal below sets off the recheck that makes the stats visible.
    fixture.factory.smartFocus->presented = App::systemStats;
    emit fixture.factory.smartFocus->changed();
    deliverQueued();
    EXPECT_TRUE(fixture.log.contains("systemStats.setVisible(true)"));
}

// Counts published changes for each state of the corner. Stats, calendar and media are held back
// when nobody can see them; Pomodoro and timer get through even with the corner hidden.
TEST(ForwardsChanges, BusyServicesArePublishedOnlyWhileSomeoneLooks) {
    ModelFixture fixture;
    fixture.storeApps({App::media, App::systemStats, App::calendar}, App::systemStats);
    AppModel& model = fixture.build();
    QSignalSpy changes(&model, &AppModel::changed);

    emit fixture.factory.systemStats->changed();
    EXPECT_EQ(changes.count(), 1);  // the stats card is shown
    emit fixture.factory.calendar->changed();
    emit fixture.factory.media->changed();
    EXPECT_EQ(changes.count(), 1);  // neither is shown nor selected

    model.setSettingsVisible(true, false);
    emit fixture.factory.calendar->changed();
    emit fixture.factory.media->changed();
    // One from the stats card earlier plus one each for calendar and media. Opening the settings
    // with false as the second argument publishes nothing itself, or the count would be 4.
    EXPECT_EQ(changes.count(), 3);

    model.setSettingsVisible(false, false);
    model.preferences().setShowPlayer(false);
    // Starts the count at zero again, so whatever the two setters above may have published is not
    // taken for a forwarded service change.
    changes.clear();
    // The stats card is still the selected one, but with the player hidden that is not enough for
    // its changes to be passed on.
    emit fixture.factory.systemStats->changed();
    emit fixture.factory.media->changed();
    EXPECT_EQ(changes.count(), 0);
    // Small models are always published.
    emit fixture.factory.pomodoro->changed();
    emit fixture.factory.timer->changed();
    EXPECT_EQ(changes.count(), 2);
}

TEST(ForwardsChanges, MediaWhileSelectedEvenWhenAnotherCardShows) {
    ModelFixture fixture;
    fixture.storeApps({App::media, App::timer}, App::media);
    // Has to be in the store before build(). With it, paused media gives up its place and the
    // engaged timer shows instead, though media stays selected.
    fixture.store.setValue("hideWhenPaused", true);
    AppModel& model = fixture.build();
    // Both fakes are altered without a signal or a turn of the loop, so the answer of visibleApp()
    // below has to come from the services' state at the time of the call.
    fixture.factory.media->current = snapshotOf("Paused", false);
    fixture.factory.timer->engaged = true;
    // The two checks after this mean something only if the visible card differs from the selected
    // one, hence the assertion.
    ASSERT_EQ(model.visibleApp(), App::timer);
    EXPECT_TRUE(model.forwardsChanges(App::media));
    EXPECT_TRUE(model.forwardsChanges(App::timer));
}

// Pins the full order of calls for sleep, wake and quit. Timer, reminders, stats and calendar are
// in the lists although their cards are off: these sequences go to the services whatever cards are
// enabled.
TEST(Sequences, WakeSleepAndQuitRunInOrder) {
    ModelFixture fixture;
    fixture.storeApps({App::media, App::pomodoro}, App::media);
    AppModel& model = fixture.build();

    model.systemWillSleep();
    // Smart focus is suspended first here and resumed last after waking, so it does not act while
    // the other services are half-way through. Sleep leaves media itself alone; only the browser
    // operations are reset.
    EXPECT_EQ(fixture.log.calls,
              (std::vector<std::string>{"smartFocus.suspend", "pomodoro.systemWillSleep", "timer.systemWillSleep",
                                        "systemStats.setSuspended(true)", "calendar.setSuspended(true)",
                                        "chromeTabs.reset", "pictureInPicture.reset"}));
    fixture.log.clear();

    model.systemDidWake();
    // Media is torn down before it is started, giving it a fresh connection after sleep, and its
    // attempts are reset before that.
    EXPECT_EQ(fixture.log.calls, (std::vector<std::string>{"media.resetAttempts", "media.tearDown", "media.start",
                                                           "pomodoro.systemDidWake", "timer.systemDidWake",
                                                           "reminders.refresh", "systemStats.setSuspended(false)",
                                                           "calendar.setSuspended(false)", "smartFocus.resume"}));
    fixture.log.clear();

    model.prepareForTermination();
    model.stopMediaForTermination();
    // One log covers both calls, so it also pins that media.stop comes after everything
    // prepareForTermination() does.
    EXPECT_EQ(fixture.log.calls,
              (std::vector<std::string>{"smartFocus.suspend", "aiUsage.setEnabled(false)", "agents.setEnabled(false)",
                                        "systemStats.setEnabled(false)", "calendar.setEnabled(false)",
                                        "pomodoro.prepareForTermination", "timer.prepareForTermination",
                                        "reminders.setEnabled(false)", "chromeTabs.reset", "pictureInPicture.reset",
                                        "media.stop"}));
}

// Three different causes, a set clock, a new day and a new time zone, must each end in the same
// two refreshes and nothing else.
TEST(Sequences, DayZoneAndClockChangesRefreshRemindersAndCalendar) {
    ModelFixture fixture;
    ensureApplication();
    TemporaryFolder zoneFolder;
    Date now = Date::fromUnix(1717236000);  // 2024-06-01 12:00 in Berlin
    ClockEvents::Options options;
    // Holds a reference, so assigning to now further down moves the clock the model sees. The
    // variable is declared before the model and therefore outlives it.
    options.now = [&now] { return now; };
    options.calendar = DayCalendar::inZone("Europe/Berlin");
    options.zoneFolder = QString::fromStdString(zoneFolder.path());
    options.refreshZone = [] { return true; };
    options.watchClockSet = false;
    AppModelEnvironment environment;
    environment.scheduler = std::make_unique<ClockScheduler>();
    environment.clockEvents = std::make_unique<ClockEvents>(std::move(options));
    AppModel model(fixture.store, fixture.factory, std::move(environment));
    deliverQueued();
    ASSERT_NE(model.clockEvents(), nullptr);

    const std::vector<std::string> refreshed{"reminders.refresh", "calendar.refresh"};
    fixture.log.clear();
    model.clockEvents()->clockWasSet();  // the same day: the clock alone
    deliverQueued();
    EXPECT_EQ(fixture.log.calls, refreshed);

    fixture.log.clear();
    // Exactly 24 hours on: from noon on 1 June to noon on 2 June in Berlin, so the date differs
    // while the time of day does not.
    now = now.adding(86400);
    model.clockEvents()->didWake();  // a new day
    deliverQueued();
    EXPECT_EQ(fixture.log.calls, refreshed);

    fixture.log.clear();
    // The link's target is relative and does not exist in the temporary folder; create_symlink
    // does not mind. The appearance of localtime in the watched folder is what sets off the
    // refresh.
    std::filesystem::create_symlink("zoneinfo/Asia/Tokyo", std::filesystem::path(zoneFolder.path()) / "localtime");
    // The folder's change is reported by the system at a time of its own, so one deliverQueued()
    // would not do. Waiting ends at the first logged call, and the exact comparison then needs
    // both refreshes to have come together.
    ASSERT_TRUE(spinUntil([&] { return !fixture.log.calls.empty(); }, 2000));
    EXPECT_EQ(fixture.log.calls, refreshed);
}

// The counterpart to the wake sequence above: with the media card off, none of resetAttempts,
// tearDown and start may be called. Other services still log their calls, hence the filter.
TEST(Sequences, WakeLeavesADisabledMediaCardAlone) {
    ModelFixture fixture;
    fixture.storeApps({App::pomodoro}, App::pomodoro);
    AppModel& model = fixture.build();
    model.systemDidWake();
    EXPECT_TRUE(startsWith(fixture.log.calls, "media.").empty());
}

TEST(SettingsVisibility, ReconcilesSmartFocusAndPublishesOnlyWhenAsked) {
    ModelFixture fixture;
    AppModel& model = fixture.build();
    QSignalSpy changes(&model, &AppModel::changed);
    model.setSettingsVisible(true, true);
    EXPECT_EQ(changes.count(), 1);
    // Repeating the same state is a no-op: neither a published change nor a reconcile, as the two
    // entries at the end show for three calls.
    model.setSettingsVisible(true, true);
    EXPECT_EQ(changes.count(), 1);
    model.setSettingsVisible(false, false);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(fixture.log.calls, (std::vector<std::string>{"smartFocus.reconcile", "smartFocus.reconcile"}));
}

TEST(SettingsVisibility, OpenAppsPageThroughTheCallback) {
    ModelFixture fixture;
    AppModel& model = fixture.build();
    int opened = 0;
    model.showSettings = [&opened] { ++opened; };
    model.openSettings(SettingsPageID::apps);
    EXPECT_EQ(model.page(), SettingsPageID::apps);
    EXPECT_EQ(opened, 1);
}

TEST(RemindersList, OpensTheCalendarFolderAndTheReminderSettings) {
    ModelFixture fixture;
    AppModel& model = fixture.build();
    int shown = 0;
    model.showSettings = [&shown] { ++shown; };
    model.openRemindersPrivacySettings();
    EXPECT_EQ(model.page(), SettingsPageID::reminders);
    EXPECT_EQ(shown, 1);
    // The member is a callable that may be unset, so it is checked before it is called.
    ASSERT_TRUE(model.openRemindersApp);
    model.openRemindersApp();
    EXPECT_TRUE(fixture.opened.empty()) << "no folder chosen: nothing to open";
    // Stored after the model was built and after a call that opened nothing, so the folder must be
    // looked up at the time of each call.
    fixture.store.setValue("calendarFolder", "/srv/calendars");
    model.openRemindersApp();
    EXPECT_EQ(fixture.opened, std::vector<QUrl>{QUrl::fromLocalFile("/srv/calendars")});
}

TEST(RemindersList, TheSelectedListIsKeptInTheStore) {
    ModelFixture fixture;
    AppModel& model = fixture.build();
    model.storeSelectedReminderList(std::string("list-1"));
    EXPECT_EQ(fixture.store.stringValue("reminders.selectedList"), "list-1");
    // No selection removes the key instead of storing an empty string, so value() finds nothing
    // afterwards.
    model.storeSelectedReminderList(std::nullopt);
    EXPECT_FALSE(fixture.store.value("reminders.selectedList"));
    // The controller's own callback writes the same key.
    fixture.factory.storeSelectedList(std::string("list-2"));
    EXPECT_EQ(fixture.store.stringValue("reminders.selectedList"), "list-2");
}

TEST(LoginItem, FollowsTheEntryAndReportsFailures) {
    ModelFixture fixture;
    AppModel& model = fixture.build();
    EXPECT_FALSE(model.loginEnabled());
    model.setLaunchAtLogin(true);
    EXPECT_TRUE(model.loginEnabled());
    EXPECT_EQ(model.loginMessage(), std::nullopt);

    // From here the fake refuses changes. The model must then report the entry as it is, still
    // enabled, and not as it was requested.
    fixture.loginItem->fails = true;
    model.setLaunchAtLogin(false);
    EXPECT_TRUE(model.loginEnabled());  // the entry is still there
    ASSERT_TRUE(model.loginMessage());
    EXPECT_TRUE(model.loginMessage()->startsWith(QStringLiteral("Couldn\u2019t update login items.")));
}

}  // namespace
}  // namespace perchlight::testing
