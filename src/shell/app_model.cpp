/*
 * Builds the services behind the corner's cards through a factory, decides which card shows, and
 * passes user actions and system events on to the services. Service signals come in through the
 * connections made at construction and go out as one general change signal, filtered for the busy
 * services by whether their card is being looked at. Preference changes travel as signals too, but
 * are applied on a later turn of the event loop. Any service may be absent, so calls test for null
 * first. The enabled and selected cards live in the preferences, and the visible card is worked
 * out from them, the playback snapshot and Smart Focus each time it is asked for.
 */
#include "shell/app_model.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include "calendar/calendar_controller.h"
#include "calendar/meeting_link_detector.h"
#include "calendarstore/calendar_folder_settings.h"
#include "calendarstore/calendar_store_choice.h"
#include "input/experimental_app_swipe_monitor.h"
#include "platform/key_value_store.h"
#include "platform/login_item.h"
#include "platform/main_thread.h"
#include "reminders/reminders_controller.h"
#include "settings/update_service.h"

namespace perchlight {

namespace {

// One key for the reader below, the callback given to the reminders service and
// storeSelectedReminderList; they must agree or the chosen list is lost between launches.
constexpr const char* selectedReminderListKey = "reminders.selectedList";
constexpr std::int64_t largestProcessID = std::numeric_limits<std::int32_t>::max();

// Accepts 1 to 2147483647. A missing id, 0, a negative number or anything wider than 32 bits
// counts as no process.
bool isValidProcessID(const std::optional<std::int64_t>& pid) { return pid && *pid >= 1 && *pid <= largestProcessID; }

// A player id that is missing reads as "empty", so two missing ones match.
std::string playerIDOrEmpty(const std::optional<PlaybackSnapshot>& snapshot) {
    if (!snapshot) return "empty";
    return snapshot->playerID().value_or("empty");
}

// The parent application wins, so playback reported by a helper process is named and launched as
// the application it belongs to. An empty string counts as missing and falls through to the next
// choice.
std::optional<std::string> applicationIDOf(const PlaybackSnapshot& snapshot) {
    if (snapshot.parentApplicationBundleIdentifier && !snapshot.parentApplicationBundleIdentifier->empty())
        return snapshot.parentApplicationBundleIdentifier;
    if (snapshot.bundleIdentifier && !snapshot.bundleIdentifier->empty()) return snapshot.bundleIdentifier;
    return std::nullopt;
}

}  // namespace

std::optional<std::string> storedSelectedReminderList(const KeyValueStore& store) {
    return store.stringValue(selectedReminderListKey);
}

std::unique_ptr<ExperimentalAppSwipeMonitor> AppServiceFactory::makeExperimentalAppSwipe() {
    return std::make_unique<ExperimentalAppSwipeMonitor>();
}

std::unique_ptr<UpdateService> AppServiceFactory::makeUpdates() {
    // No update framework ships in this build: the service stays unconfigured.
    return std::make_unique<UpdateService>();
}

AppModel::AppModel(KeyValueStore& store, AppServiceFactory& factory, AppModelEnvironment environment, QObject* parent)
    : QObject(parent), environment_(std::move(environment)) {
    // Later code calls the scheduler without a null check, so one must exist before anything can
    // ask for a delay.
    if (!environment_.scheduler) environment_.scheduler = std::make_unique<QtDelayScheduler>();
    media_ = factory.makeMedia();
    smartFocus_ = factory.makeSmartFocus();
    chromeTabs_ = factory.makeChromeTabs();
    pictureInPicture_ = factory.makePictureInPicture();
    experimentalAppSwipe_ = factory.makeExperimentalAppSwipe();
    reminderListOpener_ = factory.makeReminderListOpener();

    if (environment_.screens) screens_ = environment_.screens();

    // Comes before the factory calls below because most of them are handed a reference to it.
    preferences_ = std::make_unique<Preferences>(store);
    aiUsage_ = factory.makeAIUsage(*preferences_);
    agents_ = factory.makeAgents(*preferences_);
    systemStats_ = factory.makeSystemStats(*preferences_);
    calendar_ = factory.makeCalendar(*preferences_);
    updates_ = factory.makeUpdates();
    pomodoro_ = factory.makePomodoro(*preferences_);
    timer_ = factory.makeTimer(*preferences_);
    // Holds only the store, so it stays valid whatever happens to the model.
    KeyValueStore* defaults = &store;
    // No list removes the key instead of storing an empty string, so a later read finds no value
    // rather than a list with an empty id.
    reminders_ = factory.makeReminders(*preferences_, [defaults](std::optional<std::string> listID) {
        if (listID) defaults->setValue(selectedReminderListKey, *listID);
        else defaults->remove(selectedReminderListKey);
    });

    calendarStoreStatus_ = factory.makeCalendarStoreStatus();

    // The desktop's task app or the calendar folder in the desktop's file
    // manager, whichever the cards read; and the page where it is chosen.
    openRemindersApp = [this] {
        // With the desktop's own store in use the work ends in this branch, even when there is no
        // task app to open; the folder is never tried as a second choice.
        if (calendarStoreStatus_ && calendarStoreStatus_->inUse &&
            calendarStoreStatus_->inUse() == CalendarStoreKind::desktop) {
            if (calendarStoreStatus_->openTaskApp) calendarStoreStatus_->openTaskApp();
            return;
        }
        const std::string folder = storedCalendarFolder(preferences_->store());
        if (!folder.empty() && environment_.openURL)
            environment_.openURL(QUrl::fromLocalFile(QString::fromStdString(folder)), [](bool) {});
    };
    openRemindersPrivacySettings = [this] { openSettings(SettingsPageID::reminders); };

    readLoginState();
    // Needs all services in place, since it connects to whichever of them exist at this moment;
    // one created later would stay unheard.
    wirePipelines();

    if (smartFocus_) {
        // Started last because it receives the whole model and may ask it for cards and services.
        smartFocus_->start(*this);
        // Smart Focus previews change which card shows, and so whether the
        // stats card is on screen.
        connect(smartFocus_.get(), &FeatureService::changed, this, [this] {
            // The test for what is on screen runs inside the posted work, so it sees the state
            // after the signal has been dealt with, not the state in the middle of it.
            postToMain(this, [this] {
                if (systemStats_) systemStats_->setVisible(isShowing(CornerApp::systemStats));
            });
        });
    }
}

AppModel::~AppModel() = default;

// Without a card every change of the service is passed on. With one, the question is asked again
// at each signal, so a card that is hidden or shown later goes quiet or speaks up without any
// reconnecting.
void AppModel::forward(FeatureService* service, std::optional<CornerApp> card) {
    if (!service) return;
    connect(service, &FeatureService::changed, this, [this, card] {
        if (!card || forwardsChanges(*card)) emit changed();
    });
}

void AppModel::wirePipelines() {
    // Small models: always re-published.
    connect(preferences_.get(), &Preferences::changed, this, &AppModel::changed);
    forward(chromeTabs_.get(), std::nullopt);
    forward(pictureInPicture_.get(), std::nullopt);
    forward(pomodoro_.get(), std::nullopt);
    forward(reminderListOpener_.get(), std::nullopt);
    // Has its own signal instead of the one the feature services share, so it cannot go through
    // forward.
    if (experimentalAppSwipe_)
        connect(experimentalAppSwipe_.get(), &ExperimentalAppSwipeMonitor::statusChanged, this, &AppModel::changed);
    forward(timer_.get(), std::nullopt);
    forward(smartFocus_.get(), std::nullopt);

    // Services that change often: re-published only while someone looks.
    forward(media_.get(), CornerApp::media);
    forward(reminders_.get(), CornerApp::reminders);
    forward(aiUsage_.get(), CornerApp::aiUsage);
    forward(agents_.get(), CornerApp::agents);
    forward(systemStats_.get(), CornerApp::systemStats);
    forward(calendar_.get(), CornerApp::calendar);

    // Preference changes reach the services after the setter returned; each
    // also runs once on the first turn of the event loop, which is what
    // starts the enabled services at launch.
    auto applyApps = [this] { postToMain(this, [this] { applyEnabledApps(); }); };
    connect(preferences_.get(), &Preferences::appsChanged, this, applyApps);
    applyApps();

    auto configureStats = [this] {
        postToMain(this, [this] {
            if (systemStats_) systemStats_->configure(preferences_->systemStats());
        });
    };
    connect(preferences_.get(), &Preferences::systemStatsChanged, this, configureStats);
    configureStats();

    auto configureCalendar = [this] {
        postToMain(this, [this] {
            if (calendar_) calendar_->configure(preferences_->calendar());
        });
    };
    connect(preferences_.get(), &Preferences::calendarChanged, this, configureCalendar);
    configureCalendar();

    auto followShowPlayer = [this] {
        postToMain(this, [this] {
            // Hiding the corner ends any Picture in Picture work. The stats visibility is
            // refreshed in the same step because it depends on the corner being shown as well as
            // on the card.
            if (!preferences_->showPlayer() && pictureInPicture_) pictureInPicture_->reset();
            if (systemStats_) systemStats_->setVisible(isShowing(CornerApp::systemStats));
        });
    };
    connect(preferences_.get(), &Preferences::showPlayerChanged, this, followShowPlayer);
    followShowPlayer();

    // Reminders and calendar refresh together; without either there is
    // nothing to refresh and no timer runs.
    if (reminders_ || calendar_) {
        // A plain QCoreApplication has no activation state, so without a GUI application the
        // refreshes come from the timer, the clock and the stores alone.
        if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            connect(application, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
                if (state != Qt::ApplicationActive) return;
                if (pictureInPicture_) pictureInPicture_->refreshAccess();
                postToMain(this, [this] { refreshRemindersAndCalendar(); });
            });
        }
        refreshTimer_ = new QTimer(this);
        // The interval is given in seconds and QTimer wants milliseconds: 1.5 becomes 1500.
        refreshTimer_->setInterval(static_cast<int>(environment_.refreshInterval * 1000));
        connect(refreshTimer_, &QTimer::timeout, this, &AppModel::refreshRemindersAndCalendar);
        refreshTimer_->start();
        if (ClockEvents* clock = environment_.clockEvents.get()) {
            for (const auto change : {&ClockEvents::dayChanged, &ClockEvents::timeZoneChanged, &ClockEvents::clockSet})
                connect(clock, change, this, &AppModel::clockDidChange);
        }
    }
    if (reminders_) connect(reminders_.get(), &RemindersFeature::storeChanged, this, &AppModel::calendarStoreDidChange);
    if (calendar_) connect(calendar_.get(), &CalendarFeature::storeChanged, this, &AppModel::calendarStoreDidChange);

    if (media_) {
        connect(media_.get(), &MediaFeature::snapshotChanged, this, [this] {
            // The snapshot is read when the posted work runs, so after a burst of changes both
            // helpers get the newest one, not the one that raised the signal.
            postToMain(this, [this] {
                const auto snapshot = currentSnapshot();
                if (chromeTabs_) chromeTabs_->update(snapshot);
                if (pictureInPicture_) pictureInPicture_->update(snapshot);
            });
        });
    }
}

void AppModel::refreshRemindersAndCalendar() {
    if (reminders_) reminders_->refresh();
    if (calendar_) calendar_->refresh();
}

void AppModel::calendarStoreDidChange() {
    // Each change pushes the refresh back by the full delay, so a burst of store changes ends in
    // one refresh after the last of them, for reminders and calendar together.
    if (storeChangeRefresh_) environment_.scheduler->cancel(*storeChangeRefresh_);
    storeChangeRefresh_ = environment_.scheduler->schedule(storeChangeDelay, [this] {
        // The handle is dropped once its work has begun, so the next change does not try to cancel
        // something that already ran.
        storeChangeRefresh_.reset();
        refreshRemindersAndCalendar();
    });
}

void AppModel::clockDidChange() {
    postToMain(this, [this] { refreshRemindersAndCalendar(); });
}

void AppModel::openSelectedReminderList() {
    RemindersController* controller = reminders_ ? reminders_->controller() : nullptr;
    if (!controller || !reminderListOpener_) return;
    const ReminderList* list = controller->collection().selected();
    // A controller can exist with no list selected, and then there is nothing to open.
    if (!list) return;
    reminderListOpener_->open(*list, controller->collection().lists());
}

void AppModel::newReminderInSelectedList() {
    RemindersController* controller = reminders_ ? reminders_->controller() : nullptr;
    if (!controller) return;
    const ReminderList* list = controller->collection().selected();
    // The window is offered only for a list that accepts new reminders; for others the request
    // ends without a message.
    if (!list || !controller->canCreate(list->id)) return;
    // A copy: the window outlives the collection's next rebuild.
    const ReminderList chosen = *list;
    if (showNewReminder) showNewReminder(chosen);
}

bool AppModel::hasService(CornerApp app) const {
    switch (app) {
    case CornerApp::media: return media_ != nullptr;
    case CornerApp::pomodoro: return pomodoro_ != nullptr;
    case CornerApp::reminders: return reminders_ != nullptr;
    case CornerApp::aiUsage: return aiUsage_ != nullptr;
    case CornerApp::agents: return agents_ != nullptr;
    case CornerApp::systemStats: return systemStats_ != nullptr;
    case CornerApp::calendar: return calendar_ != nullptr;
    case CornerApp::timer: return timer_ != nullptr;
    }
    // Reached only for a value outside the enumeration. The switch has no default, which lets the
    // compiler warn when a new card is added without a case.
    return false;
}

// --- Corner state

void AppModel::setPlayerHovered(bool hovered) {
    // This setter and the ones after it share a pattern: an unchanged value emits nothing, and the
    // field is written before the signals, so a slot that reads the model back sees the new state.
    if (playerHovered_ == hovered) return;
    playerHovered_ = hovered;
    emit cornerStateChanged();
    emit changed();
}

void AppModel::setMediaScrubbing(bool scrubbing) {
    if (mediaScrubbing_ == scrubbing) return;
    mediaScrubbing_ = scrubbing;
    emit cornerStateChanged();
    emit changed();
}

void AppModel::setTimerEditing(bool editing) {
    if (timerEditing_ == editing) return;
    timerEditing_ = editing;
    emit cornerStateChanged();
    emit changed();
}

void AppModel::setCornerMinimized(bool minimized) {
    if (cornerMinimized_ == minimized) return;
    cornerMinimized_ = minimized;
    emit cornerStateChanged();
    emit changed();
}

void AppModel::setCornerDragExpansion(std::optional<double> expansion) {
    // No value and 0 are different here: none means no drag is going on, while 0 is a drag that
    // has reached the smallest size. Going from one to the other therefore emits.
    if (cornerDragExpansion_ == expansion) return;
    cornerDragExpansion_ = expansion;
    emit cornerStateChanged();
    emit changed();
}

// --- Settings window

void AppModel::setPage(SettingsPageID page) {
    if (page_ == page) return;
    page_ = page;
    emit pageChanged();
    emit changed();
}

// While the settings are visible every card's changes are forwarded. Smart Focus is told of the
// switch even when `publish` is false; only the general signal is held back.
void AppModel::setSettingsVisible(bool visible, bool publish) {
    if (settingsVisible_ == visible) return;
    settingsVisible_ = visible;
    if (smartFocus_) smartFocus_->reconcile();
    if (publish) emit changed();
}

void AppModel::openSettings() {
    if (showSettings) showSettings();
}

void AppModel::openSettings(SettingsPageID page) {
    // The page is set first, so the window comes up on it instead of showing the old page and then
    // changing.
    setPage(page);
    openSettings();
}

// --- Login item

void AppModel::readLoginState() { loginEnabled_ = environment_.loginItem && environment_.loginItem->isEnabled(); }

void AppModel::setLaunchAtLogin(bool enabled) {
    // Starts as a failure, so a missing login item takes the same path as one that could not be
    // written. An empty string stands for success.
    QString failure = QStringLiteral("unavailable");
    if (environment_.loginItem) failure = environment_.loginItem->setEnabled(enabled);
    // The state is read back instead of taken from `enabled`, so after a failed write the switch
    // shows what is really set.
    readLoginState();
    // An autostart entry needs no approval: success leaves no message.
    if (failure.isEmpty()) loginMessage_.reset();
    else
        loginMessage_ = QStringLiteral(
            "Couldn\u2019t update login items. Check that your autostart folder "
            "(~/.config/autostart) can be written and try again.");
    emit loginChanged();
    emit changed();
}

// --- Screens

void AppModel::setScreens(std::vector<ScreenInfo> screens) {
    // There is no comparison with the old list: each call emits, even when the screens are the
    // same.
    screens_ = std::move(screens);
    emit screensChanged();
    emit changed();
}

// --- Which card shows

CornerApps AppModel::effectiveApps() const {
    // Returned by value, so a caller can keep the selection from before an edit and compare it
    // afterwards, as setApp does.
    const CornerApps& stored = preferences_->apps();
    return CornerApps(stored.enabled, stored.selected);
}

// A Smart Focus preview wins if its card is enabled, then the selected card. Only the media card
// can give way: with hiding on and everything paused, an engaged timer takes its place, then an
// engaged pomodoro, and otherwise nothing shows.
std::optional<CornerApp> AppModel::visibleApp() const {
    const CornerApps apps = effectiveApps();
    if (smartFocus_) {
        if (auto previewed = smartFocus_->presentedApp(); previewed && apps.isEnabled(*previewed)) return previewed;
    }
    const std::optional<CornerApp> selected = apps.selected;
    // No selection also differs from media, so it leaves here as none.
    if (selected != CornerApp::media) return selected;

    const std::optional<PlaybackSnapshot> snapshot = currentSnapshot();
    if (!snapshot) return CornerApp::media;
    // An unknown playing state is not the same as true, so it counts as paused. With no snapshot
    // at all the media card was already kept above.
    if (!preferences_->hideWhenPaused() || snapshot->playing == true) return CornerApp::media;
    if (media_) {
        const auto& players = media_->players().players;
        // Another player that is still playing keeps the card, even though the selected one is
        // paused.
        if (std::any_of(players.begin(), players.end(), [](const PlaybackSnapshot& p) { return p.playing == true; }))
            return CornerApp::media;
    }
    if (apps.isEnabled(CornerApp::timer) && timer_ && timer_->isEngaged()) return CornerApp::timer;
    if (isPomodoroEngaged()) return CornerApp::pomodoro;
    return std::nullopt;
}

// False for every card while the corner is hidden; visibleApp alone does not look at that setting.
bool AppModel::isShowing(CornerApp app) const { return preferences_->showPlayer() && visibleApp() == app; }

bool AppModel::isPomodoroEngaged() const {
    return pomodoro_ && effectiveApps().isEnabled(CornerApp::pomodoro) && pomodoro_->isEngaged();
}

std::optional<PlaybackSnapshot> AppModel::currentSnapshot() const {
    if (!media_) return std::nullopt;
    return media_->snapshot();
}

double AppModel::cornerExpansion() const {
    // A drag in progress overrides the minimized state, which in turn overrides the stored size.
    // Clearing the drag value lets the lasting state show again.
    if (cornerDragExpansion_) return *cornerDragExpansion_;
    if (cornerMinimized_) return 0;
    return preferences_->cornerExpandedFraction();
}

// --- Enabling cards

void AppModel::applyEnabledApps() {
    // Can run twice for one change, directly from setApp and again from the posted preference
    // signal, so the calls below have to bear repetition.
    const CornerApps apps = effectiveApps();
    auto on = [&apps](CornerApp app) { return apps.isEnabled(app); };

    if (on(CornerApp::media)) {
        if (media_) media_->start();
    } else {
        if (media_) media_->stop();
        // Both helpers work from the media snapshot, so they are reset along with the service that
        // provides it.
        if (chromeTabs_) chromeTabs_->reset();
        if (pictureInPicture_) pictureInPicture_->reset();
    }
    if (pomodoro_) pomodoro_->setAvailable(on(CornerApp::pomodoro));
    if (timer_) timer_->setAvailable(on(CornerApp::timer));
    if (reminders_) reminders_->setEnabled(on(CornerApp::reminders));
    if (aiUsage_) aiUsage_->setEnabled(on(CornerApp::aiUsage));
    if (agents_) agents_->setEnabled(on(CornerApp::agents));
    if (systemStats_) {
        // Set before enabling, so the service already knows whether its card is on screen when it
        // starts.
        systemStats_->setVisible(isShowing(CornerApp::systemStats));
        systemStats_->setEnabled(on(CornerApp::systemStats));
    }
    if (calendar_) calendar_->setEnabled(on(CornerApp::calendar));
    if (smartFocus_) smartFocus_->refreshScheduledEvents();
    // Media may be enabled without being selected. It then keeps running, while the two helpers,
    // which serve only its card, are reset.
    if (apps.selected != CornerApp::media) {
        if (chromeTabs_) chromeTabs_->reset();
        if (pictureInPicture_) pictureInPicture_->reset();
    }
}

void AppModel::setApp(CornerApp app, bool enabled) {
    // Turning a card off can move the selection to another one. The old selection is kept so that
    // the badge appears only when that happens.
    const std::optional<CornerApp> before = effectiveApps().selected;
    preferences_->updateApps([&](CornerApps& apps) { apps.setEnabled(app, enabled); });
    if (app == CornerApp::reminders && !enabled && reminderListOpener_) reminderListOpener_->cancel();
    applyEnabledApps();
    if (effectiveApps().selected != before) showAppSwitchBadge();
}

bool AppModel::forwardsChanges(CornerApp app) const {
    if (settingsVisible_) return true;
    if (app == CornerApp::media) {
        if (!preferences_->showPlayer()) return false;
        // Being selected is enough, even when the card is hidden because playback is paused: the
        // change that says playback has resumed must get through, or nothing would bring the card
        // back.
        return effectiveApps().selected == CornerApp::media || visibleApp() == CornerApp::media;
    }
    return isShowing(app);
}

void AppModel::storeSelectedReminderList(const std::optional<std::string>& listID) {
    if (listID) preferences_->store().setValue(selectedReminderListKey, *listID);
    else preferences_->store().remove(selectedReminderListKey);
}

// --- Switching cards

void AppModel::selectApp(CornerApp app, bool showsBadge) {
    // A disabled card is ignored entirely: no badge, and a hidden corner stays hidden.
    if (!effectiveApps().isEnabled(app)) return;
    if (smartFocus_) smartFocus_->userSelected(app);

    // Both values are read before the preferences change below; afterwards they could no longer
    // tell whether this was a real switch.
    const std::optional<CornerApp> previous = effectiveApps().selected;
    const bool wasShown = preferences_->showPlayer();

    if (media_) media_->cancelNativeOperation();
    if (chromeTabs_) chromeTabs_->reset();
    if (pictureInPicture_) pictureInPicture_->reset();
    // Choosing the reminders card again leaves a pending completion and a list being opened alone;
    // going to any other card cancels both.
    if (app != CornerApp::reminders) {
        if (reminders_) reminders_->cancelPendingCompletion();
        if (reminderListOpener_) reminderListOpener_->cancel();
    }

    preferences_->updateApps([app](CornerApps& apps) { apps.select(app); });
    // Choosing a card always brings a hidden corner back.
    preferences_->setShowPlayer(true);

    if (showsBadge) {
        // Picking the card that is already selected and showing gives no badge. Picking it while
        // the corner was hidden does, since the corner has just come back.
        if (!(previous == app && wasShown)) showAppSwitchBadge();
    } else {
        // A quiet switch also takes down a badge left by an earlier one, and cancels its timer
        // with it.
        if (badgeDismissal_) environment_.scheduler->cancel(*badgeDismissal_);
        badgeDismissal_.reset();
        setBadge(std::nullopt);
    }
}

// The starting point for stepping through cards, which is not always the visible one. With media
// selected but paused and the timer shown in its place, this gives media, so the next step goes to
// the card after media.
std::optional<CornerApp> AppModel::currentApp() const {
    if (smartFocus_) {
        if (auto previewed = smartFocus_->presentedApp()) return previewed;
    }
    if (auto selected = effectiveApps().selected) return selected;
    return visibleApp();
}

void AppModel::selectNextApp() {
    const std::vector<CornerApp> list = effectiveApps().ordered();
    if (list.size() < 2) return;
    const std::optional<CornerApp> current = currentApp();
    auto found = current ? std::find(list.begin(), list.end(), *current) : list.end();
    // With no current card, or one that is not enabled, the cycle begins at the first card instead
    // of stepping past it.
    if (found == list.end()) {
        selectApp(list.front(), true);
        return;
    }
    const std::size_t index = static_cast<std::size_t>(found - list.begin());
    selectApp(list[(index + 1) % list.size()], true);
}

void AppModel::selectAppByOffset(int offset) {
    const std::vector<CornerApp> list = effectiveApps().ordered();
    const int count = static_cast<int>(list.size());
    if (count < 2 || offset == 0) return;
    const std::optional<CornerApp> current = currentApp();
    auto found = current ? std::find(list.begin(), list.end(), *current) : list.end();
    const int index = found == list.end() ? 0 : static_cast<int>(found - list.begin());
    const int remainder = offset % count;  // keeps the sign of the offset
    // Adding the count keeps the index from going negative. With 5 cards, index 0 and offset -7
    // the remainder is -2, and (0 - 2 + 5) % 5 gives 3.
    selectApp(list[static_cast<std::size_t>(((index + remainder) + count) % count)], true);
}

void AppModel::selectFavoriteByOffset(int offset) {
    const std::optional<CornerApp> target =
        preferences_->favoriteApps().app(currentApp(), effectiveApps().enabled, offset);
    if (target) selectApp(*target, true);
}

void AppModel::setBadge(std::optional<CornerApp> badge) {
    if (appSwitchBadge_ == badge) return;
    appSwitchBadge_ = badge;
    emit appSwitchBadgeChanged();
    emit changed();
}

void AppModel::showAppSwitchBadge() {
    // An earlier badge's timer would otherwise end the new badge too soon.
    if (badgeDismissal_) environment_.scheduler->cancel(*badgeDismissal_);
    badgeDismissal_.reset();
    // Names the card that really shows, which may differ from the selected one. For a hidden
    // corner it is none, which clears the badge and starts no timer.
    const std::optional<CornerApp> badge = preferences_->showPlayer() ? visibleApp() : std::nullopt;
    setBadge(badge);
    if (!badge) return;
    badgeDismissal_ = environment_.scheduler->schedule(badgeDuration, [this] {
        badgeDismissal_.reset();
        setBadge(std::nullopt);
    });
}

void AppModel::setFeedback(std::optional<QString> text) {
    // Showing the same text again emits nothing, but showFeedback still restarts its time on
    // screen.
    if (gestureFeedback_ == text) return;
    gestureFeedback_ = std::move(text);
    emit gestureFeedbackChanged();
    emit changed();
}

void AppModel::showFeedback(const QString& text) {
    if (feedbackDismissal_) environment_.scheduler->cancel(*feedbackDismissal_);
    setFeedback(text);
    feedbackDismissal_ = environment_.scheduler->schedule(feedbackDuration, [this] {
        feedbackDismissal_.reset();
        setFeedback(std::nullopt);
    });
}

void AppModel::clearFeedback() {
    if (feedbackDismissal_) environment_.scheduler->cancel(*feedbackDismissal_);
    feedbackDismissal_.reset();
    setFeedback(std::nullopt);
}

void AppModel::setCorner(PlayerCorner corner) { preferences_->setCorner(corner); }

void AppModel::setCornerShape(CornerShapeStyle style) { preferences_->setCornerShape(style); }

void AppModel::moveCornerToOtherSide() {
    setCorner(effectiveCorner() == PlayerCorner::right ? PlayerCorner::left : PlayerCorner::right);
}

// --- Card actions

int AppModel::playerCount() const { return media_ ? static_cast<int>(media_->players().players.size()) : 0; }

int AppModel::playerIndex() const {
    if (!media_) return 0;
    // 0 means the first player, no selection or no media service alike; playerCount tells whether
    // there is a player at all.
    return static_cast<int>(media_->players().selectedIndex().value_or(0));
}

QString AppModel::playerName() const {
    const std::optional<PlaybackSnapshot> snapshot = currentSnapshot();
    // The name is sought in order: the source's own name, the application's, the process's, then a
    // general text. An empty answer at one step moves on to the next.
    if (!snapshot) return QStringLiteral("Perchlight");
    if (snapshot->sourceName && !snapshot->sourceName->empty()) return QString::fromStdString(*snapshot->sourceName);
    if (auto id = applicationIDOf(*snapshot); id && environment_.applicationName) {
        QString name = environment_.applicationName(*id);
        name.remove(QStringLiteral(".app"));
        if (!name.isEmpty()) return name;
    }
    if (snapshot->processIdentifier && environment_.processName) {
        const QString name = environment_.processName(*snapshot->processIdentifier);
        if (!name.isEmpty()) return name;
    }
    return QStringLiteral("Now Playing");
}

void AppModel::send(MediaCommand command) {
    if (smartFocus_) smartFocus_->keepPresentedApp();
    // Needs the media card only to be enabled, not visible, unlike seeking and gestures.
    if (!media_ || !effectiveApps().isEnabled(CornerApp::media)) return;
    media_->send(command);
}

void AppModel::seekTo(double position, const PlaybackSnapshot& scrubbed) {
    if (smartFocus_) smartFocus_->keepPresentedApp();
    if (!media_ || visibleApp() != CornerApp::media) return;
    const std::optional<PlaybackSnapshot> current = currentSnapshot();
    // The scrub began on a particular track. If another one is playing by now, the position means
    // nothing for it and the seek is dropped without a message.
    if (!current || !scrubbed.matchesTrack(*current) || !current->seekingAvailable()) return;
    const std::optional<double> duration = current->duration();
    // Written as a negated comparison so that a duration that is not a number is refused as well
    // as zero and negative ones.
    if (!duration || !std::isfinite(position) || !(*duration > 0)) return;
    // On a track of 200 seconds, 250 becomes 200 and -3 becomes 0.
    const double target = std::clamp(position, 0.0, *duration);

    // Shown before the request, so that its answer, even one given at once, replaces this text and
    // is not overwritten by it.
    showFeedback(seekingText);
    QPointer<AppModel> self(this);
    const bool accepted = media_->seekTo(target, scrubbed, [self, scrubbed](bool success) {
        if (!self) return;
        const std::optional<PlaybackSnapshot> now = self->currentSnapshot();
        // An answer for a track that has since changed is dropped; the seeking text then goes away
        // by its own timer.
        if (!now || !scrubbed.matchesTrack(*now)) return;
        if (success) self->clearFeedback();
        else self->showFeedback(couldNotSeekText);
    });
    if (!accepted) showFeedback(media_->commandPending() ? pleaseWaitText : seekingUnavailableText);
}

void AppModel::showSeekRefusal() {
    const std::optional<PlaybackSnapshot> snapshot = currentSnapshot();
    // Uses the media service without a null check: perform, which calls this, has already made
    // sure of it.
    if (media_->commandPending()) {
        showFeedback(pleaseWaitText);
    } else if (!snapshot) {
        showFeedback(seekingUnavailableText);
    } else if (!isValidProcessID(snapshot->processIdentifier)) {
        // Without a usable process there is no running player to seek in, so the user is asked to
        // open one. The last branch gives the same text for a player that is neither one of the
        // two named below nor reported as controllable.
        showFeedback(openPlayerToSeekText);
    } else if (snapshot->bundleIdentifier == "com.apple.Music" || snapshot->bundleIdentifier == "com.spotify.client" ||
               snapshot->canControl == true) {
        showFeedback(seekingUnavailableText);
    } else {
        showFeedback(openPlayerToSeekText);
    }
}

void AppModel::perform(const PlayerGestureAction& action) {
    if (smartFocus_) smartFocus_->keepPresentedApp();
    // Gestures are ignored while the user drags the position, so the two cannot seek against each
    // other.
    if (!media_ || visibleApp() != CornerApp::media || mediaScrubbing_) return;

    if (action.kind == PlayerGestureAction::Kind::seek) {
        const double offset = action.value;
        const QString label = offset > 0 ? forwardText : backText;
        const std::optional<PlaybackSnapshot> snapshot = currentSnapshot();
        // Player and track are noted now and compared when the answer arrives. Missing ids compare
        // equal, so a player that reports none still gets its feedback.
        const std::string player = playerIDOrEmpty(snapshot);
        const std::optional<std::string> track = snapshot ? snapshot->trackIdentifier : std::nullopt;

        showFeedback(seekingText);
        QPointer<AppModel> self(this);
        const bool accepted = media_->seekBy(offset, [self, player, track, label](bool success) {
            if (!self) return;
            const std::optional<PlaybackSnapshot> now = self->currentSnapshot();
            const std::optional<std::string> nowTrack = now ? now->trackIdentifier : std::nullopt;
            if (playerIDOrEmpty(now) != player || nowTrack != track) return;
            self->showFeedback(success ? label : QString(couldNotSeekText));
        });
        if (!accepted) showSeekRefusal();
        return;
    }

    // Every action that is not a seek browses the players, which takes at least two.
    if (playerCount() < 2) {
        showFeedback(onlyOnePlayerText);
        return;
    }
    if (pictureInPicture_) pictureInPicture_->reset();
    clearFeedback();
    media_->browsePlayers(action.value);
}

bool AppModel::canCloseChromeTab() const {
    if (!chromeTabs_ || visibleApp() != CornerApp::media) return false;
    const auto snapshot = currentSnapshot();
    return snapshot && chromeTabs_->supports(*snapshot);
}

void AppModel::showChromeTabs() {
    if (!canCloseChromeTab()) return;
    if (pictureInPicture_) pictureInPicture_->reset();
    // The snapshot is known to hold a value, as canCloseChromeTab has just tested it on the same
    // thread.
    chromeTabs_->present(*currentSnapshot());
    if (showChromeTabsWindow) showChromeTabsWindow();
}

bool AppModel::canOpenPictureInPicture() const {
    if (!pictureInPicture_ || visibleApp() != CornerApp::media) return false;
    const auto snapshot = currentSnapshot();
    return snapshot && pictureInPicture_->supports(*snapshot);
}

void AppModel::openMeetingLink(const MeetingLink& link, const std::string& eventID) {
    CalendarController* calendar = calendar_ ? calendar_->controller() : nullptr;
    if (!calendar || visibleApp() != CornerApp::calendar) return;
    QPointer<AppModel> self(this);
    QPointer<CalendarController> controller(calendar);
    calendar->prepareToOpen(link, eventID, [self, controller, eventID](std::optional<QUrl> url) {
        // The answer may come after the model or the controller is gone, and no address means
        // there is nothing to open.
        if (!self || !controller || !url) return;
        // The card may have gone or the corner been hidden meanwhile.
        if (!self->isShowing(CornerApp::calendar)) return;
        if (!MeetingLinkDetector::safeWebURL(*url) || !self->environment_.openURL) {
            // The reason depends on which half of the test failed: with an opener present it was
            // the address, otherwise the opener is missing.
            controller->reportOpenFailure(self->environment_.openURL ? "not a web address the app opens"
                                                                     : "nothing here opens web addresses");
            return;
        }
        self->environment_.openURL(*url, [controller, eventID](bool opened) {
            if (!controller) return;
            // Smart Focus counts the meeting as joined only once the browser has it.
            if (opened) {
                controller->meetingOpened(eventID);
            } else {
                controller->reportOpenFailure("the desktop did not open it in a browser");
            }
        });
    });
}

void AppModel::openPictureInPicture() {
    // The first test also proves that the service exists, so the order of the two matters. A
    // request made while one is running is ignored.
    if (!canOpenPictureInPicture() || pictureInPicture_->isBusy()) return;
    if (chromeTabs_) chromeTabs_->reset();
    if (!pictureInPicture_->refreshAccess()) {
        // Without the permission the Media page explains how to grant it.
        openSettings(SettingsPageID::players);
        return;
    }
    showFeedback(QStringLiteral("Opening Picture in Picture…"));
    QPointer<AppModel> owner(this);
    pictureInPicture_->open(*currentSnapshot(), [owner](bool succeeded) {
        if (owner) owner->pictureInPictureFinished(succeeded);
    });
}

// The text for a failure points to the Players page, which is opened right away.
void AppModel::pictureInPictureFinished(bool succeeded) {
    if (succeeded) {
        showFeedback(QStringLiteral("Picture in Picture"));
        return;
    }
    showFeedback(QStringLiteral("See Players settings"));
    openSettings(SettingsPageID::players);
}

void AppModel::openPlayerApp() {
    const std::optional<PlaybackSnapshot> snapshot = currentSnapshot();
    if (!snapshot) return;
    if (auto id = applicationIDOf(*snapshot); id && environment_.launchApplication) environment_.launchApplication(*id);
}

// --- System events

void AppModel::systemDidWake() {
    // The player connection is torn down and started afresh after sleep, with its attempts reset
    // first so that earlier failures do not count against the new start. A disabled media card
    // stays stopped.
    if (media_ && preferences_->apps().isEnabled(CornerApp::media)) {
        media_->resetAttempts();
        media_->tearDown();
        media_->start();
    }
    if (pomodoro_) pomodoro_->systemDidWake();
    if (timer_) timer_->systemDidWake();
    if (reminders_) reminders_->refresh();
    if (systemStats_) systemStats_->setSuspended(false);
    if (calendar_) calendar_->setSuspended(false);
    if (smartFocus_) smartFocus_->resume();
    // Comes last, so that a refresh set off by the clock finds the services already resumed.
    if (environment_.clockEvents) environment_.clockEvents->didWake();
}

// The counterpart of systemDidWake: what is suspended here must be resumed there. Media is left
// running and is rebuilt on wake.
void AppModel::systemWillSleep() {
    if (smartFocus_) smartFocus_->suspend();
    if (pomodoro_) pomodoro_->systemWillSleep();
    if (timer_) timer_->systemWillSleep();
    if (systemStats_) systemStats_->setSuspended(true);
    if (calendar_) calendar_->setSuspended(true);
    // A browser run would act on whatever the screen shows after the wake.
    if (chromeTabs_) chromeTabs_->reset();
    if (pictureInPicture_) pictureInPicture_->reset();
}

// Media is not stopped here; stopMediaForTermination does that, so a full shutdown needs both
// calls.
void AppModel::prepareForTermination() {
    if (smartFocus_) smartFocus_->suspend();
    if (aiUsage_) aiUsage_->setEnabled(false);
    if (agents_) agents_->setEnabled(false);
    if (systemStats_) systemStats_->setEnabled(false);
    if (calendar_) calendar_->setEnabled(false);
    if (pomodoro_) pomodoro_->prepareForTermination();
    if (timer_) timer_->prepareForTermination();
    if (reminders_) reminders_->setEnabled(false);
    if (chromeTabs_) chromeTabs_->reset();
    if (pictureInPicture_) pictureInPicture_->reset();
    if (refreshTimer_) refreshTimer_->stop();
}

void AppModel::stopMediaForTermination() {
    if (media_) media_->stop();
}

}  // namespace perchlight
