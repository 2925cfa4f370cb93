/*
 * Wraps the concrete services in the shell's feature interfaces and builds them in a factory. The
 * adapters here own their service, forward calls to it and turn its signals into changed(), which
 * is how the model learns of an update. Calendar and reminders each combine a desktop store with a
 * folder store, and a function that reads the settings picks between them. They share state held
 * by the factory: a slot pointing at the settings, the desktop module and the folder listings. The
 * slot is null until makeReminders or makeCalendar fills it, and makeReminderListOpener must run
 * before makeCalendarStoreStatus for the status to know the task app.
 */
#include "shell/linux_app_services.h"

#include <QGuiApplication>
#include <QPointer>

#include "agents/agents_service.h"
#include "agents/kestrix_socket.h"
#include "agents/kestrix_terminal.h"
#include "calendar/calendar_controller.h"
#include "calendar/meeting_link_choice.h"
#include "calendarstore/calendar_folder_settings.h"
#include "calendarstore/calendar_store_choice.h"
#include "calendarstore/calendar_store_module.h"
#include "calendarstore/chosen_calendar_stores.h"
#include "calendarstore/desktop_list_opener.h"
#include "calendarstore/vdir_calendar_store.h"
#include "calendarstore/vdir_list_opener.h"
#include "calendarstore/vdir_listing_share.h"
#include "calendarstore/vdir_reminders_store.h"
#include "platform/key_value_store.h"
#include "platform/top_level_windows.h"
#include "shell/desktop_applications.h"
#include "shell/agents_service_feature.h"
#include "shell/app_model.h"
#include "shell/browser_operation_features.h"
#include "shell/calendar_controller_feature.h"
#include "shell/preferences.h"
#include "shell/reminders_feature.h"
#include "shell/smart_focus_feature.h"

#include "media/now_playing_service.h"
#include "platform/executor.h"
#include "platform/freedesktop_notifier.h"
#include "platform/sound_theme_player.h"
#include "systemstats/linux_system_stats_reader.h"
#include "systemstats/system_stats_monitor.h"
#include "timers/countdown_timer_service.h"
#include "timers/pomodoro_service.h"
#include "usage/ai_usage_service.h"

namespace perchlight {

// --- Media

NowPlayingMediaFeature::NowPlayingMediaFeature(std::unique_ptr<NowPlayingService> service)
    : service_(std::move(service)) {
    // One snapshotChanged of the service leads to two signals here. This connection is made first,
    // so with direct delivery the listeners of MediaFeature::snapshotChanged run before those of
    // changed().
    NowPlayingService* s = service_.get();
    connect(s, &NowPlayingService::snapshotChanged, this, &MediaFeature::snapshotChanged);
    // The braced list compiles only while these signals share one member pointer type; a signal
    // with other parameters needs a connect of its own.
    for (auto signal :
         {&NowPlayingService::snapshotChanged, &NowPlayingService::artworkChanged, &NowPlayingService::tintChanged,
          &NowPlayingService::connectionChanged, &NowPlayingService::commandErrorChanged,
          &NowPlayingService::playersChanged, &NowPlayingService::browseDirectionChanged,
          &NowPlayingService::automationPermissionsChanged, &NowPlayingService::commandPendingChanged}) {
        connect(s, signal, this, &FeatureService::changed);
    }
}

// Defaulted here, where NowPlayingService is a complete type, as deleting it through the
// unique_ptr requires.
NowPlayingMediaFeature::~NowPlayingMediaFeature() = default;

const std::optional<PlaybackSnapshot>& NowPlayingMediaFeature::snapshot() const { return service_->snapshot(); }
const PlayerCollection& NowPlayingMediaFeature::players() const { return service_->players(); }
bool NowPlayingMediaFeature::commandPending() const { return service_->commandPending(); }
void NowPlayingMediaFeature::start() { service_->start(); }
void NowPlayingMediaFeature::stop() { service_->stop(); }
void NowPlayingMediaFeature::tearDown() { service_->tearDown(); }
// The service has no reset call in use here; clearing its counter to 0 does the job.
void NowPlayingMediaFeature::resetAttempts() { service_->setAttempts(0); }
void NowPlayingMediaFeature::cancelNativeOperation() { service_->cancelNativeOperation(); }
void NowPlayingMediaFeature::send(MediaCommand command) { service_->send(command); }
bool NowPlayingMediaFeature::seekTo(double position, const PlaybackSnapshot& item, Completion completion) {
    // The completion is moved on, not called here, so reporting the outcome is left to the service
    // and the return value tells only whether the seek started.
    return service_->seekTo(position, item, std::move(completion));
}
bool NowPlayingMediaFeature::seekBy(double offset, Completion completion) {
    return service_->seekBy(offset, std::move(completion));
}
void NowPlayingMediaFeature::browsePlayers(int step) { service_->browsePlayers(step); }

int NowPlayingMediaFeature::browseDirection() const { return service_->browseDirection(); }

// --- Pomodoro

PomodoroServiceFeature::PomodoroServiceFeature(KeyValueStore& store, std::unique_ptr<FreedesktopNotifier> notifier,
                                               std::unique_ptr<SoundThemePlayer> sound)
    : notifier_(std::move(notifier)), sound_(std::move(sound)) {
    // The service gets bare pointers to the notifier and the sound player, which this adapter
    // owns. Both members are therefore filled before the service is made, and the destructor drops
    // the service ahead of them.
    service_ = std::make_unique<PomodoroService>(store, false, PomodoroService::Outputs{notifier_.get(), sound_.get()});
    connect(service_.get(), &PomodoroService::stateChanged, this, &FeatureService::changed);
    // The notification message can change while the state stays the same, so it needs its own
    // route to changed().
    connect(service_.get(), &PomodoroService::notificationMessageChanged, this, &FeatureService::changed);
}

// The service goes first: it may still use its outputs on the way out.
PomodoroServiceFeature::~PomodoroServiceFeature() { service_.reset(); }

bool PomodoroServiceFeature::isEngaged() const { return service_->state().isEngaged(); }
void PomodoroServiceFeature::setAvailable(bool available) { service_->setAvailable(available); }
void PomodoroServiceFeature::systemWillSleep() { service_->systemWillSleep(); }
void PomodoroServiceFeature::systemDidWake() { service_->systemDidWake(); }
void PomodoroServiceFeature::prepareForTermination() { service_->prepareForTermination(); }

// --- Countdown

CountdownServiceFeature::CountdownServiceFeature(KeyValueStore& store)
    : service_(std::make_unique<CountdownTimerService>(store, false)) {
    // Only the state: the date moves twice a second while the countdown
    // runs, and the views that show it (the card, the corner's line and
    // light, the minimised mark) follow it themselves. Published, it would
    // refresh the whole corner and ask the X server for the pointer each time.
    connect(service_.get(), &CountdownTimerService::stateChanged, this, &FeatureService::changed);
}

CountdownServiceFeature::~CountdownServiceFeature() = default;

// Engagement is derived from the service's state on each call and not cached, so it cannot lag
// behind a stateChanged signal.
bool CountdownServiceFeature::isEngaged() const { return service_->state().isEngaged(); }
void CountdownServiceFeature::setAvailable(bool available) { service_->setAvailable(available); }
void CountdownServiceFeature::systemWillSleep() { service_->systemWillSleep(); }
void CountdownServiceFeature::systemDidWake() { service_->systemDidWake(); }
void CountdownServiceFeature::prepareForTermination() { service_->prepareForTermination(); }

// --- System stats

SystemStatsMonitorFeature::SystemStatsMonitorFeature(std::unique_ptr<SystemStatsMonitor> monitor)
    : monitor_(std::move(monitor)) {
    // Only new snapshots are published from here; a call such as configure() emits nothing by
    // itself in this adapter.
    connect(monitor_.get(), &SystemStatsMonitor::snapshotChanged, this, &FeatureService::changed);
}

SystemStatsMonitorFeature::~SystemStatsMonitorFeature() = default;

void SystemStatsMonitorFeature::setEnabled(bool enabled) { monitor_->setEnabled(enabled); }
void SystemStatsMonitorFeature::setVisible(bool visible) { monitor_->setVisible(visible); }
void SystemStatsMonitorFeature::setSuspended(bool suspended) { monitor_->setSuspended(suspended); }
void SystemStatsMonitorFeature::configure(const SystemStatsSettings& settings) { monitor_->configure(settings); }

// --- AI usage

AIUsageServiceFeature::AIUsageServiceFeature(std::unique_ptr<AIUsageService> service) : service_(std::move(service)) {
    connect(service_.get(), &AIUsageService::changed, this, &FeatureService::changed);
    AIUsageService* s = service_.get();
    // The scroll handler is given a step in each direction as a callback. The bare pointer stays
    // usable because the adapter owns the service and never replaces it here.
    scrolls_.browseProviders = [s](int step) { s->browseProviders(step); };
    scrolls_.browseAccounts = [s](int step) { s->browseAccounts(step); };
}

AIUsageServiceFeature::~AIUsageServiceFeature() = default;

void AIUsageServiceFeature::setEnabled(bool enabled) { service_->setEnabled(enabled); }

// Casts the general feature back to this adapter. A null feature passes through the cast as null,
// and a feature of another type gives null as well, so callers need just one check.
AIUsageService* AIUsageServiceFeature::of(SwitchableFeature* feature) {
    auto* adapter = dynamic_cast<AIUsageServiceFeature*>(feature);
    return adapter ? adapter->service() : nullptr;
}

void AIUsageServiceFeature::trackpadScroll(double deltaX, double deltaY, ScrollPhase phase, bool precise, bool momentum,
                                           bool inverted) {
    // Passes the raw scroll to the handler, which holds the browse callbacks set in the
    // constructor; the service itself sees steps, not deltas.
    scrolls_.trackpadScroll(deltaX, deltaY, phase, precise, momentum, inverted);
}

// --- Factory

std::unique_ptr<MediaFeature> LinuxAppServiceFactory::makeMedia() {
    return std::make_unique<NowPlayingMediaFeature>(std::make_unique<NowPlayingService>());
}

std::unique_ptr<SystemStatsFeature> LinuxAppServiceFactory::makeSystemStats(Preferences& preferences) {
    // The monitor starts with the settings as they stand now; later ones have to come through
    // configure().
    return std::make_unique<SystemStatsMonitorFeature>(
        std::make_unique<SystemStatsMonitor>(preferences.systemStats(), std::make_unique<LinuxSystemStatsReader>()));
}

std::unique_ptr<PomodoroFeature> LinuxAppServiceFactory::makePomodoro(Preferences& preferences) {
    // Ownership of both outputs goes to the adapter, which lends them to its service.
    return std::make_unique<PomodoroServiceFeature>(preferences.store(), std::make_unique<FreedesktopNotifier>(),
                                                    std::make_unique<SoundThemePlayer>());
}

std::unique_ptr<SwitchableFeature> LinuxAppServiceFactory::makeAIUsage(Preferences& preferences) {
    // The environment is filled first and then moved into the service, so the executor and
    // scheduler belong to the service from then on.
    AIUsageService::Environment environment;
    environment.executor = std::make_unique<ConcurrentExecutor>("app.perchlight.usage");
    environment.scheduler = std::make_unique<QtDelayScheduler>();
    auto reader = std::make_shared<LocalUsageReader>(ClaudeUsageBridge{LocalUsageReader::defaultBridgeFolder()},
                                                     LocalUsageReader::ownExecutable());
    return std::make_unique<AIUsageServiceFeature>(std::make_unique<AIUsageService>(
        preferences.store(), std::move(reader), /*preview=*/false, /*detectCLIs=*/true, std::move(environment)));
}

std::unique_ptr<SwitchableFeature> LinuxAppServiceFactory::makeAgents(Preferences& preferences) {
    AgentsService::Environment environment;
    environment.transport = std::make_shared<KestrixSocket>(3);
    environment.remote = std::make_shared<KestrixCLI>();
    // Only an X11 window manager tells which process owns which window.
    environment.activateTerminal = [](std::int32_t serverProcessID) {
        // On other platforms, such as Wayland, this answers false before any X11 window list is
        // created.
        if (QGuiApplication::platformName() != QLatin1String("xcb")) return false;
        X11TopLevelWindows windows;
        return KestrixTerminal::activate(serverProcessID, windows);
    };
    return std::make_unique<AgentsServiceFeature>(
        std::make_unique<AgentsService>(preferences.store(), std::move(environment)));
}

std::unique_ptr<CountdownFeature> LinuxAppServiceFactory::makeTimer(Preferences& preferences) {
    return std::make_unique<CountdownServiceFeature>(preferences.store());
}

// The settings slot is a shared pointer to a plain pointer, null for now, so a function made
// before the settings are known can copy the slot and still see them later. One desktop module and
// one listing share serve both the reminders and the calendar stores.
LinuxAppServiceFactory::LinuxAppServiceFactory()
    : settings_(std::make_shared<KeyValueStore*>(nullptr)),
      desktopStore_(std::make_shared<DesktopCalendarsModule>(
          DesktopCalendarsModule::fromFile(DesktopCalendarsModule::installedPath()))),
      folderListings_(std::make_shared<VdirListingShare>()) {}

// Both makeReminders and makeCalendar call this, in whichever order they run; the flag keeps the
// second call from connecting again.
void LinuxAppServiceFactory::followEnabledCards(Preferences& preferences) {
    if (followsCards_) return;
    followsCards_ = true;
    // Told before the cards are (the model applies the change later on the
    // main loop), so a card switched on finds the store free to start.
    const auto follow = [&preferences, connection = desktopStore_] {
        // One enabled card is enough: with reminders off and the calendar on the store is wanted,
        // and only with both off is it not.
        const CornerApps apps = preferences.apps();
        connection->setWanted(apps.isEnabled(CornerApp::reminders) || apps.isEnabled(CornerApp::calendar));
    };
    // Applies the present choice at once, since the signal speaks only of later changes and the
    // callers go on to build stores from this module.
    follow();
    // With the preferences as context object, the connection ends when they do, which the
    // reference captured by the lambda depends on.
    QObject::connect(&preferences, &Preferences::appsChanged, &preferences, follow);
}

// Hands out a set of functions instead of values, so each question is answered from the state at
// that moment. They share ownership of what they read and do not depend on the factory staying
// alive.
std::shared_ptr<CalendarStoreStatus> LinuxAppServiceFactory::makeCalendarStoreStatus() {
    auto status = std::make_shared<CalendarStoreStatus>();
    // The slot is opened on each call. Until a settings store has been put in it, the answer is
    // the folder.
    status->inUse = [slot = settings_, connection = desktopStore_] {
        const KeyValueStore* settings = *slot;
        return settings ? calendarStoreInUse(*settings, *connection) : CalendarStoreKind::folder;
    };
    status->desktopState = [connection = desktopStore_] { return connection->state(); };
    // This copies the opener as it is now, unlike the settings slot. A status made before
    // makeReminderListOpener keeps a null opener, so its name stays empty and openTaskApp does
    // nothing.
    status->taskAppName = [opener = desktopOpener_] { return opener ? opener->appName() : std::string(); };
    status->openTaskApp = [opener = desktopOpener_] {
        // Opens the app without naming a list: the list and the lists are empty, and the
        // cancellation is a fresh one that nobody else holds.
        if (opener && opener->isInstalled()) opener->open({}, {}, AutomationCancellation());
    };
    return status;
}

std::unique_ptr<RemindersFeature> LinuxAppServiceFactory::makeReminders(
    Preferences& preferences, std::function<void(std::optional<std::string>)> storeSelectedList) {
    // The settings are filed in the shared slot here, which switches the status and the list
    // opener from their folder default to the real choice. The functions below keep a reference,
    // so the settings must outlive the stores.
    KeyValueStore& settings = preferences.store();
    *settings_ = &settings;
    followEnabledCards(preferences);
    VdirRemindersStore::Options options;
    // Read anew on each call, so a folder chosen later is used without building the store again.
    options.folder = [&settings] { return storedCalendarFolder(settings); };
    options.chooseFolder = [&settings](VdirRemindersStore::FolderChoice chosen) {
        chooseCalendarFolder(settings, std::move(chosen));
    };
    // The same share goes to the calendar's folder store, so the two can use common listings.
    options.listings = folderListings_;
    options.selectedListID = [&settings] { return storedSelectedReminderList(settings); };
    auto folder = std::make_shared<VdirRemindersStore>(std::move(options));
    // The feature is made last; the store's changes reach it once it is.
    auto told = std::make_shared<QPointer<RemindersFeature>>();
    // The shared QPointer is empty until the feature is assigned further down and becomes null
    // again when the feature is destroyed. A change reported before or after its lifetime is
    // therefore dropped instead of reaching a dead object.
    std::shared_ptr<RemindersStore> desktop = desktopStore_->makeReminders([told] {
        if (RemindersFeature* feature = told->data()) emit feature->storeChanged();
    });
    // Both stores exist side by side, and the function decides between them from the settings and
    // the desktop module's state, so the choice can change without a new controller.
    auto store = std::make_shared<ChosenRemindersStore>(
        desktop, folder, [&settings, connection = desktopStore_] { return calendarStoreInUse(settings, *connection); });
    auto controller = std::make_unique<RemindersController>(store, storedSelectedReminderList(settings));
    // Set only after construction, so building the controller with the stored list cannot report
    // that list back through this callback.
    controller->onSelectedListChange = std::move(storeSelectedList);
    auto feature = std::make_unique<RemindersControllerFeature>(std::move(controller));
    *told = feature.get();
    // A list chosen before its id was escaped stays chosen, stored from now
    // on under the id the folder gives it.
    QObject::connect(folder.get(), &VdirRemindersStore::selectedListIDRenewed, feature.get(),
                     [controller = feature->controller()](const std::string& earlier, const std::string& now) {
                         // The captured controller is owned by the feature, and the feature is the
                         // connection's context object, so the call cannot outlast it.
                         controller->renewSelectedListID(earlier, now);
                     });
    // The folder store reports through a Qt signal and the desktop store through the callback
    // above; both end in storeChanged, so the model need not know which one is in use.
    QObject::connect(folder.get(), &VdirRemindersStore::filesChanged, feature.get(), &RemindersFeature::storeChanged);
    return feature;
}

std::unique_ptr<ReminderListOpenerFeature> LinuxAppServiceFactory::makeReminderListOpener() {
    VdirListOpener::Options options;
    // No preferences are passed to this method, so it goes through the shared slot. While that is
    // null the opener gets default settings, and a later call sees the real ones.
    options.settings = [slot = settings_] {
        const KeyValueStore* settings = *slot;
        if (!settings) return VdirListOpener::Settings{};
        return VdirListOpener::Settings{storedCalendarFolder(*settings),
                                        settings->stringValue(CalendarFolderKeys::openListsWith).value_or("")};
    };
    DesktopListOpener::Options desktop;
    // An application counts as installed when its desktop entry is found in one of the application
    // folders; an empty path means none has it.
    desktop.isInstalled = [](const std::string& id) { return !desktopEntryPath(id).isEmpty(); };
    desktop.launch = launchDesktopEntry;
    desktop.name = [](const std::string& id) { return desktopEntryName(id).toStdString(); };
    // Kept as a member because makeCalendarStoreStatus later shares this opener for the task app's
    // name and for starting it.
    desktopOpener_ = std::make_shared<DesktopListOpener>(std::move(desktop));
    auto opener = std::make_shared<ChosenListOpener>(
        desktopOpener_, std::make_shared<VdirListOpener>(std::move(options)),
        [slot = settings_, connection = desktopStore_] {
            // Uses the same rule as the stores themselves, so a list is opened by the side that
            // supplied it.
            const KeyValueStore* settings = *slot;
            return settings ? calendarStoreInUse(*settings, *connection) : CalendarStoreKind::folder;
        });
    return std::make_unique<ReminderListOpenFeature>(std::make_unique<ReminderListOpenModel>(std::move(opener)));
}

std::unique_ptr<CalendarFeature> LinuxAppServiceFactory::makeCalendar(Preferences& preferences) {
    // This repeats the slot and card setup of makeReminders, so the calendar works whichever of
    // the two is built first, or if it is built alone.
    KeyValueStore& settings = preferences.store();
    *settings_ = &settings;
    followEnabledCards(preferences);
    VdirCalendarStore::Options options;
    options.folder = [&settings] { return storedCalendarFolder(settings); };
    options.chooseFolder = [&settings](VdirCalendarStore::FolderChoice chosen) {
        chooseCalendarFolder(settings, std::move(chosen));
    };
    options.userAddresses = [&settings] { return storedUserAddresses(settings); };
    options.listings = folderListings_;
    auto scheduler = std::make_unique<QtDelayScheduler>();
    auto folder = std::make_unique<VdirCalendarStore>(std::move(options));
    // The owner is moved into the combined store below, so this bare pointer is kept to connect
    // the folder store's signals afterwards. Moving a unique_ptr leaves the object where it is.
    VdirCalendarStore* files = folder.get();
    auto told = std::make_shared<QPointer<CalendarFeature>>();
    // The desktop store needs its callback before the feature exists, so the callback looks
    // through a QPointer that is filled once the feature is made.
    const auto changed = [told] {
        if (CalendarFeature* feature = told->data()) emit feature->storeChanged();
    };
    auto desktop = desktopStore_->makeCalendar([&settings] { return storedUserAddresses(settings); }, changed);
    auto store = std::make_unique<ChosenCalendarStore>(
        std::move(desktop), std::move(folder),
        [&settings, connection = desktopStore_] { return calendarStoreInUse(settings, *connection); });
    // The controller is lent the scheduler as a bare pointer. Its ownership passes to the feature
    // on the next statement, which keeps controller and scheduler together, so the scheduler must
    // not be released earlier.
    auto controller = std::make_unique<CalendarController>(
        std::move(store), preferences.calendar(), std::make_unique<NoMeetingIntelligence>(),
        CalendarController::Environment{systemWallClock(), [] { return UserCalendar::current(); }, scheduler.get()});
    auto feature = std::make_unique<CalendarControllerFeature>(std::move(controller), std::move(scheduler));
    *told = feature.get();
    QObject::connect(files, &VdirCalendarStore::filesChanged, feature.get(), &CalendarFeature::storeChanged);
    // Calendars chosen before their ids were escaped keep their selection,
    // stored from now on under the ids the folder gives them.
    QObject::connect(files, &VdirCalendarStore::calendarIDsRenewed, feature.get(),
                     [&preferences](const VdirRenewedIDs& renewed) {
                         preferences.updateCalendar([&renewed](CalendarSettings& settings) {
                             // Swaps only ids that were selected. With {"old", "x"} chosen, the
                             // pair old to new gives {"new", "x"}; a pair whose earlier id is not
                             // in the set erases nothing and is skipped, so no unselected calendar
                             // becomes selected.
                             for (const auto& [earlier, now] : renewed) {
                                 if (!settings.calendarIDs.erase(earlier)) continue;
                                 settings.calendarIDs.insert(now);
                             }
                         });
                     });
    return feature;
}

std::unique_ptr<SmartFocusFeature> LinuxAppServiceFactory::makeSmartFocus() {
    // Made without a model, which the interface hands over later in start().
    return std::make_unique<SmartFocusCoordinatorFeature>();
}

// --- Browser operations: offered nowhere on Linux, which has neither Apple
// events nor an accessibility service that presses other apps' controls.

std::unique_ptr<ChromeTabsFeature> LinuxAppServiceFactory::makeChromeTabs() { return ChromeTabsModelFeature::system(); }

std::unique_ptr<PictureInPictureFeature> LinuxAppServiceFactory::makePictureInPicture() {
    return PictureInPictureModelFeature::system();
}

}  // namespace perchlight
