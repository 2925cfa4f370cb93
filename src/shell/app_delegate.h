#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QPoint>
#include <QRect>

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include "shell/app_model.h"
#include "shell/status_menu.h"

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace perchlight {

class StatusMenuExport;
class StatusNotifierMenuItem;

struct ReminderList;

class SleepNotifier;
class DesktopPanels;

// What the application delegate drives of the corner window.
class CornerWindow {
public:
    virtual ~CornerWindow() = default;
    // Places the corner again on the chosen screen.
    virtual void updatePlacement() = 0;
    // Before sleep: resize gestures are cancelled and the trackpad monitor stops.
    virtual void systemWillSleep() = 0;
    // At quit: callbacks cleared, monitors removed, panel hidden.
    virtual void tearDown() = 0;
    // Runs `work` once the corner's first frame is on the screen (at once
    // when it is not shown, or was already drawn).
    virtual void afterFirstFrame(std::function<void()> work) { work(); }
    // A window manager took the screen: the corner is shown by it even
    // where its first map request went astray while it started.
    virtual void windowManagerArrived() {}
};

// What the delegate is built with; `system()` gives the real parts, tests
// give fakes.
struct AppDelegateEnvironment {
    KeyValueStore* store = nullptr;  // the settings store, outlives the delegate
    AppServiceFactory* services = nullptr;  // outlives the delegate
    std::function<AppModelEnvironment()> modelEnvironment;
    // Builds the corner window once the model exists; none leaves the app without a corner.
    std::function<std::unique_ptr<CornerWindow>(AppModel&)> makeCornerWindow;
    // The settings window's content; none shows a placeholder.
    std::function<QWidget*(AppModel&)> makeSettingsContent;
    // Before sleep and after wake; may be none.
    SleepNotifier* sleepNotifier = nullptr;
    // The panels along the screens' bottom edges: the screens are read with
    // them, and their changes place the corner again. None: Qt's screens alone.
    DesktopPanels* desktopPanels = nullptr;
    // Whether an XEmbed tray (the older kind, a window that docks icons)
    // runs; none counts as no tray. Asked only while no StatusNotifierItem
    // host is known.
    std::function<bool()> trayAvailable;
    // Started by the desktop at login (the autostart entry), not by the user.
    bool startedAtLogin = false;
    // Whether the desktop's colour scheme is dark (for windows following "System").
    std::function<bool()> desktopPrefersDark;
    // Whether to show the XEmbed tray icon itself (off in tests).
    bool showsTrayIcon = true;
    // The bus the app's own StatusNotifierItem goes on; none for no item.
    std::optional<QDBusConnection> statusNotifierBus;
    // Quits the application.
    std::function<void()> quit;
    // The available area (without panels) of the screen holding a point, or
    // of the main screen for none; none asks the system's screens.
    std::function<QRect(std::optional<QPoint>)> availableArea;
};

// Owns everything the app shows outside the corner's cards: the model, the
// corner window, the settings window, the tray icon and its menu, the
// application shortcuts; and reacts to screen changes, sleep, wake, reopen and
// quit. Main thread only.
class AppDelegate final : public QObject {
    Q_OBJECT

public:
    static constexpr int settingsWidth = 800;
    static constexpr int settingsHeight = 690;
    static constexpr const char* settingsFrameKey = "windowFrame.PerchlightSettings";
    static constexpr const char* hasLaunchedKey = "hasLaunched";

    explicit AppDelegate(AppDelegateEnvironment environment, QObject* parent = nullptr);
    ~AppDelegate() override;

    // The launch sequence: model, window callbacks, tray menu, application
    // shortcuts, corner window, screen and sleep subscriptions, first launch;
    // the tray item once the corner's first frame is drawn, so that the
    // corner waits for nothing of the tray's. A start by the user that
    // would show nothing at all (corner hidden or without a card, and no tray
    // to reach it from) opens the settings window, once the tray has said
    // whether it is there; a start at login stays quiet.
    void launch();

    // Runs `work` on the event loop once the corner's first frame is drawn:
    // what the first frame does not need waits for it.
    void afterCornerDrawn(std::function<void()> work);

    AppModel* model() const { return model_.get(); }
    QWidget* settingsWindow() const { return settingsWindow_; }
    QMenu* statusMenu() const { return statusMenu_; }
    StatusNotifierMenuItem* statusNotifierItem() const { return statusNotifierItem_; }
    QSystemTrayIcon* fallbackTrayIcon() const { return statusItem_; }
    QAction* switchAppAction() const { return switchAppAction_; }

    // The tray menu is rebuilt from the model each time it opens; an entry
    // that stays keeps its action.
    void rebuildStatusMenu();

    // Menu and shortcut actions.
    void selectCornerApp(const QString& rawValue);
    void cycleApp();
    void openApps();
    void togglePlayer();
    void checkForUpdates();
    void openPreferences() { showSettings(); }

    void showSettings();
    // The Chrome tab picker, built on first use.
    void showChromeTabs();
    // Opens the new-reminder window for a list; a window still open is
    // brought forward as it is, whatever list is asked for.
    void showNewReminder(const ReminderList& list);
    QWidget* newReminderWindow() const { return newReminderWindow_; }
    // A second launch asked us to reopen.
    void reopen() { showSettings(); }
    void screenParametersChanged();
    void workspaceDidWake();
    void workspaceWillSleep();
    // The quit sequence; runs once, from the application's aboutToQuit.
    void applicationWillTerminate();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void installStatusItem();
    void startStatusNotifierItem();
    // A StatusNotifierItem host came or went: the item shows there, the
    // XEmbed icon only while there is none (the desktop would show both).
    void trayHostChanged(bool registered);
    void updateFallbackTrayIcon();
    void showFallbackTrayIcon();
    // Hosts are told of the menu's changes as its inputs change.
    void followMenuInputs();
    bool trayShown() const;
    // The start by the user that would show nothing opens the settings window.
    void openSettingsUnlessReachable();
    void installMainMenu();
    void updateSwitchAppShortcut();
    void addApplicationShortcuts(QWidget* window);
    void subscribeToScreens();
    void settingsWindowHidden();
    void settingsWindowShown();
    void saveSettingsFrame();
    // Its own size where that fits the screen with the title bar, else the
    // largest that does; at `remembered` (content top-left) or centred,
    // brought inside the screen's available area.
    void placeSettingsWindow(std::optional<QPoint> remembered);
    void fillMenu(QMenu* menu, const std::vector<StatusMenuEntry>& entries);
    QAction* makeMenuAction(QMenu* menu, const StatusMenuEntry& entry, const QString& key);

    AppDelegateEnvironment environment_;
    std::unique_ptr<AppModel> model_;
    std::unique_ptr<CornerWindow> corner_;
    QPointer<QWidget> settingsWindow_;
    QPointer<QWidget> chromeTabsWindow_;
    QPointer<QWidget> newReminderWindow_;
    QSystemTrayIcon* statusItem_ = nullptr;
    StatusNotifierMenuItem* statusNotifierItem_ = nullptr;
    std::unique_ptr<StatusMenuExport> statusMenuExport_;
    // Qt made its icon an item of its own, as it will every later one.
    bool qtTrayIconIsItsOwnItem_ = false;
    // The launch's check for a way in waits for the tray's first answer.
    bool reachabilityCheckPending_ = false;
    QMenu* statusMenu_ = nullptr;
    QAction* switchAppAction_ = nullptr;
    QAction* settingsAction_ = nullptr;
    QAction* quitAction_ = nullptr;
    bool terminated_ = false;
    // Placed before the window manager framed it: placed again once it has.
    bool settingsFramePending_ = false;
};

}  // namespace perchlight
