/*
 * Supplies what the shell tests put around an AppModel: fakes that write their calls into one
 * shared log, a factory that creates them, and a fixture that ties it together. The usual order is
 * to set the factory's flags or hooks and store the cards, then build the model, act on it, and
 * read the log. The model owns the services it is given, while the factory and fixture keep plain
 * pointers for steering them. Answers come from public fields the test sets, so logged calls such
 * as setEnabled leave no state in the service fakes.
 */
#pragma once

#include "calendarstore/calendar_store_choice.h"

// Recording fakes of the services the root model drives, a scheduler on a
// hand-moved clock, and a fixture that builds the model over them.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>

#include "calendardata/reminder_records.h"
#include "clock_scheduler.h"
#include "platform/key_value_store.h"
#include "platform/login_item.h"
#include "shell/app_model.h"

namespace perchlight::testing {

// Every call of every fake, in order, as "service.operation(argument)".
struct CallLog {
    // Shared by the fakes of one fixture, so the order between two different services can be
    // checked too.
    std::vector<std::string> calls;
    void add(std::string call) { calls.push_back(std::move(call)); }
    void clear() { calls.clear(); }
    // The calls that start with one of the prefixes, in order.
    std::vector<std::string> only(const std::vector<std::string>& prefixes) const {
        std::vector<std::string> out;
        for (const auto& call : calls) {
            for (const auto& prefix : prefixes) {
                // Searching backwards from position 0 can match just at the start, which makes
                // this a test for a prefix. An empty prefix matches every call.
                if (call.rfind(prefix, 0) == 0) {
                    out.push_back(call);
                    // Keeps a call from being listed twice when two prefixes fit it, such as
                    // "media." and "media.browse".
                    break;
                }
            }
        }
        return out;
    }
    // Compares the whole string with its argument: "media.seekBy" doesn't find "media.seekBy(10)".
    // Use only() to search by the beginning.
    bool contains(const std::string& call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }
};

// std::to_string would turn a bool into 1 or 0; the log reads better with words.
inline std::string flag(bool on) { return on ? "true" : "false"; }

// Plays the media service. Setting current directly changes the state silently, while show() also
// tells the model, so a test chooses whether the model hears of the change.
class FakeMedia final : public MediaFeature {
public:
    explicit FakeMedia(CallLog& log) : log_(log) {}

    std::optional<PlaybackSnapshot> current;
    PlayerCollection collection;
    // Seeks and commands don't change this; the test sets it to play a command that is still
    // running.
    bool pending = false;
    bool acceptsSeeks = true;
    // Holds the completion of the latest accepted seek and is empty before the first one. It stays
    // after being called, so a test can answer again.
    Completion lastCompletion;

    // Returns a reference to the field, so a change to current is visible at once to whoever asks
    // next.
    const std::optional<PlaybackSnapshot>& snapshot() const override { return current; }
    const PlayerCollection& players() const override { return collection; }
    bool commandPending() const override { return pending; }
    void start() override { log_.add("media.start"); }
    void stop() override { log_.add("media.stop"); }
    void tearDown() override { log_.add("media.tearDown"); }
    void resetAttempts() override { log_.add("media.resetAttempts"); }
    void cancelNativeOperation() override { log_.add("media.cancelNativeOperation"); }
    void send(MediaCommand command) override {
        // The command appears as its enum number, so the expected strings depend on the order of
        // MediaCommand.
        log_.add("media.send(" + std::to_string(static_cast<int>(command)) + ")");
    }
    bool seekTo(double position, const PlaybackSnapshot&, Completion completion) override {
        // The conversion cuts the fraction, so 12.9 is logged as 12. The position has to be finite
        // and within the range of int.
        log_.add("media.seekTo(" + std::to_string(static_cast<int>(position)) + ")");
        // The call is logged before it is refused, so a test can tell a refused seek from one that
        // was not tried. A refusal leaves an earlier lastCompletion in place.
        if (!acceptsSeeks) return false;
        lastCompletion = std::move(completion);
        return true;
    }
    bool seekBy(double offset, Completion completion) override {
        log_.add("media.seekBy(" + std::to_string(static_cast<int>(offset)) + ")");
        if (!acceptsSeeks) return false;
        lastCompletion = std::move(completion);
        return true;
    }
    void browsePlayers(int step) override { log_.add("media.browsePlayers(" + std::to_string(step) + ")"); }

    // Sets the shown snapshot and tells the model, as the service would.
    void show(std::optional<PlaybackSnapshot> snapshot) {
        // The state has to change before the signals, because a directly connected slot may read
        // snapshot() while they are sent.
        current = std::move(snapshot);
        emit snapshotChanged();
        emit changed();
    }

private:
    // A reference: the log has to outlive the service, and with it the model that owns the
    // service.
    CallLog& log_;
};

class FakeSmartFocus final : public SmartFocusFeature {
public:
    explicit FakeSmartFocus(CallLog& log) : log_(log) {}
    // The card smart focus claims to show. Calls such as userSelected() are logged and don't
    // change it.
    std::optional<CornerApp> presented;

    std::optional<CornerApp> presentedApp() const override { return presented; }
    void start(AppModel&) override { log_.add("smartFocus.start"); }
    void userSelected(CornerApp app) override {
        // Logs the card by its name, so the strings don't depend on the order of CornerApp.
        log_.add("smartFocus.userSelected(" + std::string(toString(app)) + ")");
    }
    void keepPresentedApp() override { log_.add("smartFocus.keepPresentedApp"); }
    void reconcile() override { log_.add("smartFocus.reconcile"); }
    void refreshScheduledEvents() override { log_.add("smartFocus.refreshScheduledEvents"); }
    void suspend() override { log_.add("smartFocus.suspend"); }
    void resume() override { log_.add("smartFocus.resume"); }

private:
    CallLog& log_;
};

class FakePomodoro final : public PomodoroFeature {
public:
    explicit FakePomodoro(CallLog& log) : log_(log) {}
    // Set by the test to play a running Pomodoro; setAvailable() doesn't touch it.
    bool engaged = false;

    bool isEngaged() const override { return engaged; }
    void setAvailable(bool available) override { log_.add("pomodoro.setAvailable(" + flag(available) + ")"); }
    void systemWillSleep() override { log_.add("pomodoro.systemWillSleep"); }
    void systemDidWake() override { log_.add("pomodoro.systemDidWake"); }
    void prepareForTermination() override { log_.add("pomodoro.prepareForTermination"); }

private:
    CallLog& log_;
};

// Logs under "timer.", not "countdown.", matching the factory's makeTimer and its timer field.
class FakeCountdown final : public CountdownFeature {
public:
    explicit FakeCountdown(CallLog& log) : log_(log) {}
    bool engaged = false;

    bool isEngaged() const override { return engaged; }
    void setAvailable(bool available) override { log_.add("timer.setAvailable(" + flag(available) + ")"); }
    void systemWillSleep() override { log_.add("timer.systemWillSleep"); }
    void systemDidWake() override { log_.add("timer.systemDidWake"); }
    void prepareForTermination() override { log_.add("timer.prepareForTermination"); }

private:
    CallLog& log_;
};

class FakeSystemStats final : public SystemStatsFeature {
public:
    explicit FakeSystemStats(CallLog& log) : log_(log) {}
    void setEnabled(bool enabled) override { log_.add("systemStats.setEnabled(" + flag(enabled) + ")"); }
    void setVisible(bool visible) override { log_.add("systemStats.setVisible(" + flag(visible) + ")"); }
    void setSuspended(bool suspended) override { log_.add("systemStats.setSuspended(" + flag(suspended) + ")"); }
    // The settings are not logged, so a test can see that configuring happened and when, but not
    // with what.
    void configure(const SystemStatsSettings&) override { log_.add("systemStats.configure"); }

private:
    CallLog& log_;
};

class FakeCalendar final : public CalendarFeature {
public:
    explicit FakeCalendar(CallLog& log) : log_(log) {}
    void setEnabled(bool enabled) override { log_.add("calendar.setEnabled(" + flag(enabled) + ")"); }
    void setSuspended(bool suspended) override { log_.add("calendar.setSuspended(" + flag(suspended) + ")"); }
    // As with the system stats, the log shows the call without its settings.
    void configure(const CalendarSettings&) override { log_.add("calendar.configure"); }
    void refresh() override { log_.add("calendar.refresh"); }

private:
    CallLog& log_;
};

// Does not receive the callback for storing the selected list. The factory keeps that one in
// storeSelectedList, where a test can call it.
class FakeReminders final : public RemindersFeature {
public:
    explicit FakeReminders(CallLog& log) : log_(log) {}
    void setEnabled(bool enabled) override { log_.add("reminders.setEnabled(" + flag(enabled) + ")"); }
    void refresh() override { log_.add("reminders.refresh"); }
    void cancelPendingCompletion() override { log_.add("reminders.cancelPendingCompletion"); }

private:
    CallLog& log_;
};

// One class serves both AI usage and agents; the name it is given becomes the prefix that keeps
// their calls apart.
class FakeSwitchable final : public SwitchableFeature {
public:
    FakeSwitchable(CallLog& log, std::string name) : log_(log), name_(std::move(name)) {}
    void setEnabled(bool enabled) override { log_.add(name_ + ".setEnabled(" + flag(enabled) + ")"); }

private:
    CallLog& log_;
    std::string name_;
};

// Either browser operation, recording what the model asks of it.
template <typename Feature>
class FakeBrowserOperationOf : public Feature {
public:
    FakeBrowserOperationOf(CallLog& log, std::string name) : log_(log), name_(std::move(name)) {}
    // Gives the same answer for every snapshot. It is off by default, so a test has to switch the
    // support on.
    bool supported = false;
    void reset() override { log_.add(name_ + ".reset"); }
    void update(const std::optional<PlaybackSnapshot>& snapshot) override {
        // Logs the title, "?" for a snapshot without one, and "none" when there is no snapshot.
        log_.add(name_ + ".update(" + (snapshot ? snapshot->title.value_or("?") : "none") + ")");
    }
    bool supports(const PlaybackSnapshot&) const override { return supported; }

protected:
    // Protected and not private, because the derived fakes log their own operations under the same
    // name.
    CallLog& log_;
    std::string name_;
};

// Takes its constructor from the base, so the log prefix is chosen where the factory creates it.
class FakeChromeTabs final : public FakeBrowserOperationOf<ChromeTabsFeature> {
public:
    using FakeBrowserOperationOf::FakeBrowserOperationOf;
    void present(const PlaybackSnapshot& snapshot) override {
        log_.add(name_ + ".present(" + snapshot.title.value_or("?") + ")");
    }
};

class FakePictureInPicture final : public FakeBrowserOperationOf<PictureInPictureFeature> {
public:
    using FakeBrowserOperationOf::FakeBrowserOperationOf;
    // Not set by open(), so a test that wants a running request sets it itself.
    bool busy = false;
    bool trusted = true;
    std::optional<std::string> failure;
    // Empty until open() is called, which makes it the sign that a request got through. It may be
    // called more than once to play several outcomes.
    std::function<void(bool)> completion;
    bool isBusy() const override { return busy; }
    std::optional<std::string> error() const override { return failure; }
    // Answers without writing to the log, so a permission check leaves no trace there.
    bool refreshAccess() override { return trusted; }
    void open(const PlaybackSnapshot& snapshot, std::function<void(bool)> done) override {
        log_.add(name_ + ".open(" + snapshot.title.value_or("?") + ")");
        completion = std::move(done);
    }
};

// The factory keeps no pointer to this one, so tests see it through the log: list "l" out of two
// is logged as "reminderListOpener.open(l of 2)".
class FakeListOpener final : public ReminderListOpenerFeature {
public:
    explicit FakeListOpener(CallLog& log) : log_(log) {}
    void cancel() override { log_.add("reminderListOpener.cancel"); }
    void open(const ReminderList& list, const std::vector<ReminderList>& lists) override {
        log_.add("reminderListOpener.open(" + list.id + " of " + std::to_string(lists.size()) + ")");
    }

private:
    CallLog& log_;
};

// Keeps its own state instead of logging, so a test compares enabled before and after.
class FakeLoginItem final : public LoginItem {
public:
    bool enabled = false;
    bool fails = false;
    bool isEnabled() const override { return enabled; }
    QString setEnabled(bool on) override {
        // A text means failure and leaves enabled as it was; the empty string returned further
        // down means success.
        if (fails) return QStringLiteral("Couldn't add the login item.");
        enabled = on;
        return {};
    }
};

// Builds every service as a fake (or leaves chosen ones out), logging the
// order in which the model asks for them.
class FakeServiceFactory final : public AppServiceFactory {
public:
    explicit FakeServiceFactory(CallLog& log) : log_(log) {}

    // Read when the model asks for a service, so they have to be set before the build. withBrowser
    // covers both browser operations.
    bool withMedia = true, withSmartFocus = true, withBrowser = true, withOpener = true, withAIUsage = true,
         withAgents = true, withSystemStats = true, withCalendar = true, withPomodoro = true, withTimer = true,
         withReminders = true;

    // Plain pointers to services the model owns. They are null until the service is made, stay
    // null when it is left out or replaced by a real one, and must not be used after the model is
    // gone.
    FakeMedia* media = nullptr;
    FakeSmartFocus* smartFocus = nullptr;
    FakeChromeTabs* chromeTabs = nullptr;
    FakePictureInPicture* pictureInPicture = nullptr;
    FakePomodoro* pomodoro = nullptr;
    FakeCountdown* timer = nullptr;
    FakeSystemStats* systemStats = nullptr;
    FakeCalendar* calendar = nullptr;
    FakeReminders* reminders = nullptr;
    // The callback the model passed in, kept so that a test can report a chosen list as the
    // service would. It stays empty when makeRealReminders is set.
    std::function<void(std::optional<std::string>)> storeSelectedList;
    // Replaces the fake reminders with a real feature (built from the stored-list callback).
    std::function<std::unique_ptr<RemindersFeature>(std::function<void(std::optional<std::string>)>)> makeRealReminders;
    // Where the calendars come from, as the pages and the card ask it; none: the folder's words.
    std::shared_ptr<CalendarStoreStatus> calendarStoreStatus;

    std::unique_ptr<MediaFeature> makeMedia() override {
        // Logged even when the service is left out, so the order of requests stays complete.
        // ModelFixture::build() clears the log afterwards, so a test of this order has to build
        // its model itself.
        log_.add("make.media");
        return keep(withMedia, media, log_);
    }
    std::unique_ptr<SmartFocusFeature> makeSmartFocus() override {
        log_.add("make.smartFocus");
        return keep(withSmartFocus, smartFocus, log_);
    }
    std::unique_ptr<ChromeTabsFeature> makeChromeTabs() override {
        log_.add("make.chromeTabs");
        // A null result stands for a platform without this service, and the model has to cope with
        // it.
        if (!withBrowser) return nullptr;
        auto made = std::make_unique<FakeChromeTabs>(log_, "chromeTabs");
        chromeTabs = made.get();
        return made;
    }
    std::unique_ptr<PictureInPictureFeature> makePictureInPicture() override {
        log_.add("make.pictureInPicture");
        if (!withBrowser) return nullptr;
        auto made = std::make_unique<FakePictureInPicture>(log_, "pictureInPicture");
        pictureInPicture = made.get();
        return made;
    }
    std::unique_ptr<ExperimentalAppSwipeMonitor> makeExperimentalAppSwipe() override {
        log_.add("make.experimentalAppSwipe");
        // Uses the default of the base class and adds just the log entry, as makeUpdates() does.
        return AppServiceFactory::makeExperimentalAppSwipe();
    }
    std::unique_ptr<ReminderListOpenerFeature> makeReminderListOpener() override {
        log_.add("make.reminderListOpener");
        if (!withOpener) return nullptr;
        return std::make_unique<FakeListOpener>(log_);
    }
    std::unique_ptr<SwitchableFeature> makeAIUsage(Preferences& preferences) override {
        log_.add("make.aiUsage");
        // The hook is asked before the flag, so withAIUsage has no effect once a real service is
        // supplied.
        if (realAIUsage) return realAIUsage(preferences);
        if (!withAIUsage) return nullptr;
        return std::make_unique<FakeSwitchable>(log_, "aiUsage");
    }
    std::unique_ptr<SwitchableFeature> makeAgents(Preferences&) override {
        log_.add("make.agents");
        if (!withAgents) return nullptr;
        return std::make_unique<FakeSwitchable>(log_, "agents");
    }
    std::unique_ptr<SystemStatsFeature> makeSystemStats(Preferences&) override {
        log_.add("make.systemStats");
        return keep(withSystemStats, systemStats, log_);
    }
    std::unique_ptr<CalendarFeature> makeCalendar(Preferences& preferences) override {
        log_.add("make.calendar");
        // With a real service the calendar pointer above stays null, so the test has to get at its
        // service in another way.
        if (realCalendar) return realCalendar(preferences);
        return keep(withCalendar, calendar, log_);
    }
    // Builds the real AI usage service instead of the fake when set.
    std::function<std::unique_ptr<SwitchableFeature>(Preferences&)> realAIUsage;
    // Builds the real calendar service instead of the fake when set.
    std::function<std::unique_ptr<CalendarFeature>(Preferences&)> realCalendar;

    std::unique_ptr<UpdateService> makeUpdates() override {
        log_.add("make.updates");
        return AppServiceFactory::makeUpdates();
    }
    std::unique_ptr<PomodoroFeature> makePomodoro(Preferences&) override {
        log_.add("make.pomodoro");
        return keep(withPomodoro, pomodoro, log_);
    }
    std::unique_ptr<CountdownFeature> makeTimer(Preferences&) override {
        log_.add("make.timer");
        return keep(withTimer, timer, log_);
    }
    std::unique_ptr<RemindersFeature> makeReminders(Preferences&,
                                                    std::function<void(std::optional<std::string>)> store) override {
        log_.add("make.reminders");
        // Returns at once with the callback handed on, so neither storeSelectedList nor the
        // reminders pointer is filled in this case.
        if (makeRealReminders) return makeRealReminders(std::move(store));
        storeSelectedList = std::move(store);
        return keep(withReminders, reminders, log_);
    }
    // Shared ownership: the test can keep its own handle on the status and change it later. This
    // request isn't logged.
    std::shared_ptr<CalendarStoreStatus> makeCalendarStoreStatus() override { return calendarStoreStatus; }

private:
    // Creates a fake and remembers it in slot. The unique_ptr to the fake then converts to one of
    // its feature type in the calling method.
    template <class Fake>
    static std::unique_ptr<Fake> keep(bool wanted, Fake*& slot, CallLog& log) {
        // Leaves slot as it was, which is null unless an earlier build filled it.
        if (!wanted) return nullptr;
        auto made = std::make_unique<Fake>(log);
        // The address is stored before ownership goes to the caller; the object itself doesn't
        // move.
        slot = made.get();
        return made;
    }
    CallLog& log_;
};

// One application for the whole test binary, whoever asks first.
inline void ensureApplication() {
    // Qt allows one application object in a process, so later calls have to find the first one and
    // stop here.
    if (QCoreApplication::instance()) return;
    // QApplication keeps references to argc and argv, so they have to live as long as it does;
    // locals would be gone after this function.
    static int argc = 1;
    static char name[] = "test_shell";
    static char* argv[] = {name, nullptr};
    // Not deleted on purpose: it has to serve the tests that follow until the process ends.
    new QApplication(argc, argv);
}

// Runs the calls the model queued on the event loop.
inline void deliverQueued() {
    // Handles posted events such as queued calls. Qt timers don't fire here, and work on a
    // ClockScheduler waits until its clock is moved.
    for (int i = 0; i < 3; ++i) QCoreApplication::sendPostedEvents();
}

// A model over fakes and an in-memory store, with the first queued delivery
// already run and the log cleared.
struct ModelFixture {
    CallLog log;
    InMemoryKeyValueStore store;
    // Takes the log by reference, so log has to be declared above it.
    FakeServiceFactory factory{log};
    // Belongs to the model after build(), as loginItem does, and is null before it.
    ClockScheduler* scheduler = nullptr;
    FakeLoginItem* loginItem = nullptr;
    // The identifiers the model asked to launch, in order. The launch reports success whether or
    // not such an application exists.
    std::vector<std::string> launched;
    // What the model handed to the browser; `browserAccepts` is its answer.
    std::vector<QUrl> opened;
    bool browserAccepts = true;
    // Declared last so that it is destroyed first, while the log, the store and the factory it was
    // built on still exist.
    std::unique_ptr<AppModel> model;

    // Stores the cards before the model reads them.
    void storeApps(std::set<CornerApp> enabled, std::optional<CornerApp> selected) {
        nlohmann::json json = CornerApps::unnormalized(std::move(enabled), selected);
        store.setRecord("cornerApps", json);
    }

    AppModel& build() {
        // Comes first, because the model and the queued delivery below need an application object.
        ensureApplication();
        AppModelEnvironment environment;
        auto clock = std::make_unique<ClockScheduler>();
        scheduler = clock.get();
        environment.scheduler = std::move(clock);
        // No screens, so the tests don't depend on the monitors of the machine.
        environment.screens = [] { return std::vector<ScreenInfo>{}; };
        auto login = std::make_unique<FakeLoginItem>();
        loginItem = login.get();
        environment.loginItem = std::move(login);
        // This function and openURL below capture the fixture's address, so the fixture has to
        // stay in place once the model is built.
        environment.launchApplication = [this](const std::string& id) {
            launched.push_back(id);
            return true;
        };
        environment.applicationName = [](const std::string& id) {
            // Knows a single application, whose name carries the ending ".app" so that tests can
            // see it removed. Other identifiers give an empty name.
            return id == "org.example.Player" ? QStringLiteral("Example Player.app") : QString();
        };
        // Process 42 is the one with a name; the default id in snapshotOf, 812, has none.
        environment.processName = [](std::int64_t pid) { return pid == 42 ? QStringLiteral("mpv") : QString(); };
        environment.openURL = [this](const QUrl& url, std::function<void(bool)> done) {
            opened.push_back(url);
            // Answers inside the call, so the model has its result before openURL returns.
            done(browserAccepts);
        };
        model = std::make_unique<AppModel>(store, factory, std::move(environment));
        // Runs what the model queued while it was constructed, so that these calls don't appear in
        // the middle of a test.
        deliverQueued();
        // Drops the calls of the start, including the "make." entries. A test therefore begins
        // with an empty log and can compare it exactly.
        log.clear();
        return *model;
    }
};

// A playing or paused track with full control. A test changes the one field it cares about and
// leaves the rest usable.
inline PlaybackSnapshot snapshotOf(const std::string& title, std::optional<bool> playing,
                                   std::optional<std::int64_t> pid = 812,
                                   std::optional<std::string> bundle = std::string("org.example.Player")) {
    PlaybackSnapshot snapshot;
    snapshot.title = title;
    snapshot.playing = playing;
    snapshot.processIdentifier = pid;
    snapshot.bundleIdentifier = std::move(bundle);
    // The title doubles as the track identifier: two snapshots with the same title count as the
    // same track, and a new title plays a track change.
    snapshot.trackIdentifier = title;
    // In microseconds: 200e6 is a length of 200 seconds, and the 10e6 below is a position of 10
    // seconds. The clamping test relies on the 200.
    snapshot.durationMicros = 200e6;
    snapshot.elapsedTimeMicros = 10e6;
    snapshot.canControl = true;
    snapshot.supportsSeeking = true;
    return snapshot;
}

}  // namespace perchlight::testing
