#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QUrl>

#include "core/corner_app.h"
#include "core/corner_apps.h"
#include "core/corner_geometry.h"
#include "core/player_gesture_recognizer.h"
#include "core/settings_page_id.h"
#include "input/experimental_app_swipe_monitor.h"
#include "platform/clock_events.h"
#include "platform/delay_scheduler.h"
#include "platform/interaction_tracker.h"
#include "platform/login_item.h"
#include "platform/login_session.h"
#include "platform/screens.h"
#include "settings/update_service.h"
#include "shell/feature_services.h"
#include "shell/preferences.h"

class QTimer;

namespace perchlight {

class DesktopPanels;
class KeyValueStore;
struct CalendarStoreStatus;
struct MeetingLink;

// The reminder list chosen last time ("reminders.selectedList"), if any.
std::optional<std::string> storedSelectedReminderList(const KeyValueStore& store);

// Builds the feature services, one call each, in the order the model needs
// them. A call that returns none leaves that service absent: its card shows a
// placeholder and the model skips it everywhere. A feature joins the app by
// overriding its call here (and in `LinuxAppServiceFactory`).
class AppServiceFactory {
public:
    virtual ~AppServiceFactory() = default;

    virtual std::unique_ptr<MediaFeature> makeMedia() { return nullptr; }
    virtual std::unique_ptr<SmartFocusFeature> makeSmartFocus() { return nullptr; }
    virtual std::unique_ptr<ChromeTabsFeature> makeChromeTabs() { return nullptr; }
    virtual std::unique_ptr<PictureInPictureFeature> makePictureInPicture() { return nullptr; }
    virtual std::unique_ptr<ExperimentalAppSwipeMonitor> makeExperimentalAppSwipe();
    virtual std::unique_ptr<ReminderListOpenerFeature> makeReminderListOpener() { return nullptr; }
    // The services below are built once the preferences exist.
    virtual std::unique_ptr<SwitchableFeature> makeAIUsage(Preferences&) { return nullptr; }
    virtual std::unique_ptr<SwitchableFeature> makeAgents(Preferences&) { return nullptr; }
    virtual std::unique_ptr<SystemStatsFeature> makeSystemStats(Preferences&) { return nullptr; }
    virtual std::unique_ptr<CalendarFeature> makeCalendar(Preferences&) { return nullptr; }
    virtual std::unique_ptr<UpdateService> makeUpdates();
    virtual std::unique_ptr<PomodoroFeature> makePomodoro(Preferences&) { return nullptr; }
    virtual std::unique_ptr<CountdownFeature> makeTimer(Preferences&) { return nullptr; }
    // `storeSelectedList` keeps the list the user chose for the next launch.
    virtual std::unique_ptr<RemindersFeature> makeReminders(
        Preferences&, std::function<void(std::optional<std::string>)> storeSelectedList) {
        (void)storeSelectedList;
        return nullptr;
    }
    // Which calendar store the cards read, for the pages' and the card's
    // words; asked after the reminders. None: the calendar folder's words.
    virtual std::shared_ptr<CalendarStoreStatus> makeCalendarStoreStatus() { return nullptr; }
};

// What the model runs on besides its services; every part has a production
// default (see `AppModelEnvironment::system()`).
struct AppModelEnvironment {
    // Clears the app badge and the feedback text.
    std::unique_ptr<DelayScheduler> scheduler;
    std::function<std::vector<ScreenInfo>()> screens;
    // Starting at login; none reads as off and refuses changes.
    std::unique_ptr<LoginItem> loginItem;
    // Launches an application by its desktop entry id; false when it can't.
    std::function<bool(const std::string& desktopEntryID)> launchApplication;
    // The display name of an application by its desktop entry id; empty when unknown.
    std::function<QString(const std::string& desktopEntryID)> applicationName;
    // The name of a running process; empty when unknown.
    std::function<QString(std::int64_t processID)> processName;
    // Hands a web address to the user's browser; the completion says whether
    // the desktop took it.
    std::function<void(const QUrl& url, std::function<void(bool)> opened)> openURL;
    // Seconds between refreshes of reminders and calendar.
    double refreshInterval = 60;
    // Day, time-zone and clock changes: reminders and calendar refresh on
    // them. None leaves only the interval and the app turning active.
    std::unique_ptr<ClockEvents> clockEvents;
    // Whether this login session holds the seat: Smart Focus sleeps while
    // another session is active. None leaves it always awake.
    std::unique_ptr<LoginSession> loginSession;

    // `panels`, when given, outlives the model: the screens are read with them.
    static AppModelEnvironment system(const DesktopPanels* panels = nullptr);
};

// The app's one root model: owns the preferences and every feature service,
// holds the corner's transient state and the settings window's page, decides
// which card the corner shows, and turns every card switch and card action
// into service calls. Publishes `changed()` after any change the views draw,
// plus finer signals for the few values some views follow alone.
// Main thread only.
class AppModel final : public QObject {
    Q_OBJECT

public:
    // The feedback texts of the card actions.
    static constexpr const char* seekingText = "Seeking\u2026";
    static constexpr const char* pleaseWaitText = "Please wait\u2026";
    static constexpr const char* seekingUnavailableText = "Seeking unavailable";
    static constexpr const char* openPlayerToSeekText = "Open player to seek";
    static constexpr const char* couldNotSeekText = "Couldn\u2019t seek";
    static constexpr const char* forwardText = "Forward 10 seconds";
    static constexpr const char* backText = "Back 10 seconds";
    static constexpr const char* onlyOnePlayerText = "Only one player";

    static constexpr double badgeDuration = 1.0;
    static constexpr double feedbackDuration = 1.4;

    // Builds the services in their order through `factory`, over `store`
    // (which must outlive the model). Never fails.
    AppModel(KeyValueStore& store, AppServiceFactory& factory, AppModelEnvironment environment,
             QObject* parent = nullptr);
    ~AppModel() override;

    // --- Owned parts. Services may be absent (null).
    Preferences& preferences() { return *preferences_; }
    const Preferences& preferences() const { return *preferences_; }
    MediaFeature* media() const { return media_.get(); }
    SmartFocusFeature* smartFocus() const { return smartFocus_.get(); }
    ChromeTabsFeature* chromeTabs() const { return chromeTabs_.get(); }
    PictureInPictureFeature* browserPictureInPicture() const { return pictureInPicture_.get(); }
    ExperimentalAppSwipeMonitor* experimentalAppSwipe() const { return experimentalAppSwipe_.get(); }
    UpdateService* updates() const { return updates_.get(); }
    PomodoroFeature* pomodoro() const { return pomodoro_.get(); }
    CountdownFeature* timer() const { return timer_.get(); }
    SwitchableFeature* aiUsage() const { return aiUsage_.get(); }
    SwitchableFeature* agents() const { return agents_.get(); }
    SystemStatsFeature* systemStats() const { return systemStats_.get(); }
    CalendarFeature* calendar() const { return calendar_.get(); }
    RemindersFeature* reminders() const { return reminders_.get(); }
    // Day, time-zone and clock changes, for whatever shows dated things; may be none.
    ClockEvents* clockEvents() const { return environment_.clockEvents.get(); }
    // The login session's active flag; may be none.
    LoginSession* loginSession() const { return environment_.loginSession.get(); }
    ReminderListOpenerFeature* reminderListOpener() const { return reminderListOpener_.get(); }
    const CalendarStoreStatus* calendarStoreStatus() const { return calendarStoreStatus_.get(); }
    // Whether the card's service exists in this build (else the card is a placeholder).
    bool hasService(CornerApp app) const;
    // The menus and popovers holding the corner open; a card's popover
    // registers here (`interactions().trackPopover(popover)`).
    CornerInteractionTracker& interactions() { return interactions_; }

    // --- Corner state, written by the corner window and the cards.
    bool isPlayerHovered() const { return playerHovered_; }
    void setPlayerHovered(bool hovered);
    bool isMediaScrubbing() const { return mediaScrubbing_; }
    void setMediaScrubbing(bool scrubbing);
    bool isTimerEditing() const { return timerEditing_; }
    void setTimerEditing(bool editing);
    bool isCornerMinimized() const { return cornerMinimized_; }
    void setCornerMinimized(bool minimized);
    // The expansion previewed while the resize grip is dragged.
    std::optional<double> cornerDragExpansion() const { return cornerDragExpansion_; }
    void setCornerDragExpansion(std::optional<double> expansion);
    // Set by the corner window; called with the new minimised flag whenever
    // the user minimises or restores the corner by hand.
    std::function<void(bool)> onManualCornerMinimization;

    // --- Short indications over the corner.
    const std::optional<QString>& gestureFeedback() const { return gestureFeedback_; }
    std::optional<CornerApp> appSwitchBadge() const { return appSwitchBadge_; }

    // --- Settings window.
    SettingsPageID page() const { return page_; }
    void setPage(SettingsPageID page);
    bool isSettingsVisible() const { return settingsVisible_; }
    // Written by the application delegate; Smart Focus reconciles on every
    // change, and `publish` also sends `changed()`.
    void setSettingsVisible(bool visible, bool publish);
    // Bound by the application delegate.
    std::function<void()> showSettings;
    std::function<void()> showChromeTabsWindow;
    // Shows the settings window (on `page` when given) through `showSettings`.
    void openSettings();
    void openSettings(SettingsPageID page);

    // --- Login item.
    bool loginEnabled() const { return loginEnabled_; }
    const std::optional<QString>& loginMessage() const { return loginMessage_; }
    void setLaunchAtLogin(bool enabled);

    // --- Screens, primary first; replaced by the delegate when they change.
    const std::vector<ScreenInfo>& screens() const { return screens_; }
    void setScreens(std::vector<ScreenInfo> screens);

    // --- Which card shows.
    PlayerCorner effectiveCorner() const { return preferences_->corner(); }
    CornerShapeStyle effectiveCornerShape() const { return preferences_->cornerShape(); }
    // The stored cards with the selection normalised.
    CornerApps effectiveApps() const;
    std::optional<CornerApp> visibleApp() const;
    // The corner is shown and shows that card.
    bool isShowing(CornerApp app) const;
    bool isPomodoroEngaged() const;
    std::optional<PlaybackSnapshot> currentSnapshot() const;
    // The drag preview, else 0 while minimised, else the stored expansion.
    double cornerExpansion() const;

    // --- Enabling cards.
    void setApp(CornerApp app, bool enabled);
    void applyEnabledApps();
    // Whether a change of that card's service is re-published now.
    bool forwardsChanges(CornerApp app) const;
    void storeSelectedReminderList(const std::optional<std::string>& listID);

    // --- Reminders and calendar.
    // Shows the selected list in the app that opens lists; nothing without one.
    void openSelectedReminderList();
    // Opens the new-reminder window on the selected list when it takes new reminders.
    void newReminderInSelectedList();
    // Bound by the application delegate: opens the new-reminder window.
    std::function<void(const ReminderList&)> showNewReminder;
    // Bound with the reminder store: the desktop's task app or the calendar
    // folder in the desktop's file manager (nothing when neither can be
    // opened), and the settings page where the store is chosen.
    std::function<void()> openRemindersApp;
    std::function<void()> openRemindersPrivacySettings;
    // The calendar store's files changed: reminders and calendar refresh
    // once the changes have paused for `storeChangeDelay`.
    void calendarStoreDidChange();
    // The local day or the time zone changed: reminders and calendar refresh.
    void clockDidChange();
    static constexpr double storeChangeDelay = 0.25;

    // --- Switching cards. Every switch ends in `selectApp`.
    void selectApp(CornerApp app, bool showsBadge);
    void selectNextApp();
    void selectAppByOffset(int offset);
    void selectFavoriteByOffset(int offset);
    void showAppSwitchBadge();
    void showFeedback(const QString& text);
    void setCorner(PlayerCorner corner);
    void setCornerShape(CornerShapeStyle style);
    void moveCornerToOtherSide();

    // --- Card actions.
    int playerCount() const;
    int playerIndex() const;
    // The name shown for the current player.
    QString playerName() const;
    void send(MediaCommand command);
    void seekTo(double position, const PlaybackSnapshot& scrubbed);
    void perform(const PlayerGestureAction& action);
    bool canCloseChromeTab() const;
    // Lists the playing Chrome process's tabs and opens the picker window.
    void showChromeTabs();
    bool canOpenPictureInPicture() const;
    void openPictureInPicture();
    void pictureInPictureFinished(bool succeeded);
    void openPlayerApp();
    // The Calendar card's join: checks the link with the calendar, opens it
    // while the card still shows, and tells Smart Focus once it opened.
    void openMeetingLink(const MeetingLink& link, const std::string& eventID);

    // --- System events, in the order the application delegate needs them.
    // Wake: media reconnects (when enabled), Pomodoro and countdown catch up,
    // reminders refresh, system stats and calendar resume, Smart Focus resumes,
    // and the day is read again.
    void systemDidWake();
    // Sleep: Smart Focus suspends, Pomodoro and countdown prepare, system stats
    // and calendar are suspended.
    void systemWillSleep();
    // Quit, up to the corner's teardown: Smart Focus suspends, the services
    // are disabled and saved, the browser operations reset.
    void prepareForTermination();
    // Quit, after the corner's teardown.
    void stopMediaForTermination();

signals:
    // After any change the views may draw.
    void changed();
    void appSwitchBadgeChanged();
    void gestureFeedbackChanged();
    // Hover, minimised, drag expansion, scrubbing or timer editing.
    void cornerStateChanged();
    void screensChanged();
    void pageChanged();
    void loginChanged();

private:
    void wirePipelines();
    void forward(FeatureService* service, std::optional<CornerApp> card);
    void refreshRemindersAndCalendar();
    std::optional<CornerApp> currentApp() const;
    void setBadge(std::optional<CornerApp> badge);
    void setFeedback(std::optional<QString> text);
    void clearFeedback();
    void showSeekRefusal();
    void readLoginState();

    AppModelEnvironment environment_;
    CornerInteractionTracker interactions_;

    std::unique_ptr<MediaFeature> media_;
    std::unique_ptr<SmartFocusFeature> smartFocus_;
    std::unique_ptr<ChromeTabsFeature> chromeTabs_;
    std::unique_ptr<PictureInPictureFeature> pictureInPicture_;
    std::unique_ptr<ExperimentalAppSwipeMonitor> experimentalAppSwipe_;
    std::unique_ptr<ReminderListOpenerFeature> reminderListOpener_;
    std::shared_ptr<CalendarStoreStatus> calendarStoreStatus_;
    std::unique_ptr<Preferences> preferences_;
    std::unique_ptr<SwitchableFeature> aiUsage_;
    std::unique_ptr<SwitchableFeature> agents_;
    std::unique_ptr<SystemStatsFeature> systemStats_;
    std::unique_ptr<CalendarFeature> calendar_;
    std::unique_ptr<UpdateService> updates_;
    std::unique_ptr<PomodoroFeature> pomodoro_;
    std::unique_ptr<CountdownFeature> timer_;
    std::unique_ptr<RemindersFeature> reminders_;

    bool playerHovered_ = false;
    bool mediaScrubbing_ = false;
    bool timerEditing_ = false;
    bool cornerMinimized_ = false;
    std::optional<double> cornerDragExpansion_;
    std::optional<QString> gestureFeedback_;
    std::optional<CornerApp> appSwitchBadge_;
    SettingsPageID page_ = SettingsPageID::general;
    bool settingsVisible_ = false;
    bool loginEnabled_ = false;
    std::optional<QString> loginMessage_;
    std::vector<ScreenInfo> screens_;

    std::optional<DelayScheduler::Token> feedbackDismissal_;
    std::optional<DelayScheduler::Token> badgeDismissal_;
    std::optional<DelayScheduler::Token> storeChangeRefresh_;
    QTimer* refreshTimer_ = nullptr;
};

}  // namespace perchlight
