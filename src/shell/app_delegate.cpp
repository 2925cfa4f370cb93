#include "shell/app_delegate.h"

#include "automation/chrome_tab_window.h"
#include "cards/corner_menu.h"
#include "reminders/new_reminder_window.h"
#include "reminders/reminders_controller.h"
#include "settings/settings_appearance.h"
#include "settings/window_placement.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QByteArray>
#include <QDBusConnection>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindowStateChangeEvent>

#include "cards/app_mark.h"
#include "input/shortcut_keys.h"
#include "platform/desktop_panels.h"
#include "platform/key_value_store.h"
#include "platform/main_thread.h"
#include "platform/qt_text.h"
#include "platform/sleep_watcher.h"
#include "platform/status_notifier_menu_item.h"
#include "shell/shell_log.h"
#include "shell/status_menu_export.h"
#include "settings/update_service.h"

namespace perchlight {

namespace {

QWidget* placeholderSettingsContent() {
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    auto* label = new QLabel(QStringLiteral("Perchlight"), content);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    return content;
}

}  // namespace

AppDelegate::AppDelegate(AppDelegateEnvironment environment, QObject* parent)
    : QObject(parent), environment_(std::move(environment)) {}

AppDelegate::~AppDelegate() {
    delete statusMenu_;
    delete settingsWindow_.data();
    delete chromeTabsWindow_.data();
}

void AppDelegate::showChromeTabs() {
    ChromeTabsFeature* tabs = model_ ? model_->chromeTabs() : nullptr;
    if (!tabs || !tabs->model()) return;
    auto* window = qobject_cast<ChromeTabWindow*>(chromeTabsWindow_.data());
    if (!window) {
        window = new ChromeTabWindow(*tabs->model());
        chromeTabsWindow_ = window;
    }
    const bool desktopDark = environment_.desktopPrefersDark && environment_.desktopPrefersDark();
    SettingsAppearance::instance().setDark(settingsWindowIsDark(model_->preferences().appearance(), desktopDark));
    window->present();
}

void AppDelegate::showNewReminder(const ReminderList& list) {
    RemindersController* reminders = model_ && model_->reminders() ? model_->reminders()->controller() : nullptr;
    if (!reminders) return;
    auto* window = qobject_cast<NewReminderWindow*>(newReminderWindow_.data());
    if (!window || !window->isVisible()) {
        if (window) window->deleteLater();
        window = new NewReminderWindow(list, *reminders, Date::now());
        window->setAttribute(Qt::WA_DeleteOnClose);
        newReminderWindow_ = window;
    }
    const bool desktopDark = environment_.desktopPrefersDark && environment_.desktopPrefersDark();
    SettingsAppearance::instance().setDark(settingsWindowIsDark(model_->preferences().appearance(), desktopDark));
    window->present();
}

void AppDelegate::launch() {
    AppModelEnvironment modelEnvironment =
        environment_.modelEnvironment ? environment_.modelEnvironment() : AppModelEnvironment::system();
    AppServiceFactory fallbackFactory;
    AppServiceFactory& services = environment_.services ? *environment_.services : fallbackFactory;
    model_ = std::make_unique<AppModel>(*environment_.store, services, std::move(modelEnvironment));

    QPointer<AppDelegate> self(this);
    model_->showSettings = [self] {
        if (self) self->showSettings();
    };
    model_->showChromeTabsWindow = [self] {
        if (self) self->showChromeTabs();
    };
    model_->showNewReminder = [self](const ReminderList& list) {
        if (self) self->showNewReminder(list);
    };

    installStatusItem();
    installMainMenu();

    if (environment_.makeCornerWindow) corner_ = environment_.makeCornerWindow(*model_);
    // The tray after the corner: its menu, its item and the icon a desktop
    // without one gets are no part of the corner's first frame.
    if (environment_.statusNotifierBus || environment_.showsTrayIcon) {
        afterCornerDrawn([this] {
            rebuildStatusMenu();
            if (environment_.statusNotifierBus) startStatusNotifierItem();
            else showFallbackTrayIcon();
        });
    }

    subscribeToScreens();
    if (environment_.sleepNotifier) {
        connect(environment_.sleepNotifier, &SleepNotifier::didWake, this, &AppDelegate::workspaceDidWake);
        connect(environment_.sleepNotifier, &SleepNotifier::willSleep, this, &AppDelegate::workspaceWillSleep);
    }

    KeyValueStore& store = *environment_.store;
    if (store.boolValue(hasLaunchedKey) != true) {
        store.setValue(hasLaunchedKey, true);
        showSettings();
        return;
    }
    // Without a tray the corner's own menu is the way in, and a hidden corner
    // leaves none: the user who started the app would see nothing happen.
    // At login nothing was asked for, so nothing opens.
    const bool cornerShown = model_->preferences().showPlayer() && model_->visibleApp();
    if (environment_.startedAtLogin || cornerShown) return;
    // Whether a tray shows the item is known once it has answered.
    if (statusNotifierItem_ || environment_.statusNotifierBus) reachabilityCheckPending_ = true;
    else openSettingsUnlessReachable();
}

void AppDelegate::afterCornerDrawn(std::function<void()> work) {
    QPointer<AppDelegate> self(this);
    auto queued = [self, work = std::move(work)] {
        if (self) postToMain(self.data(), work);
    };
    if (corner_) corner_->afterFirstFrame(std::move(queued));
    else queued();
}

void AppDelegate::openSettingsUnlessReachable() {
    reachabilityCheckPending_ = false;
    if (!trayShown()) showSettings();
}

bool AppDelegate::trayShown() const {
    if (statusNotifierItem_ && statusNotifierItem_->hostRegistered() == true) return true;
    // The XEmbed icon shows on an XEmbed tray; it is not made while a watcher stands.
    if (statusNotifierItem_ && !statusItem_ && environment_.showsTrayIcon) return false;
    return environment_.trayAvailable && environment_.trayAvailable();
}

// --- Tray icon and its menu

void AppDelegate::installStatusItem() {
    statusMenu_ = new QMenu;
    statusMenu_->setTitle(QStringLiteral("Perchlight"));
    // Filled when the tray starts, and again at each opening.
    connect(statusMenu_, &QMenu::aboutToShow, this, &AppDelegate::rebuildStatusMenu);
}

namespace {

// A host's activation token reaches the next window that asks to be
// activated through Qt's Wayland platform, which takes it from the
// environment (and clears it there). On X11 it has no use. The environment is
// the process's: it is changed on the main thread through Qt's own call,
// which holds the lock under which Qt's Wayland platform reads it back.
void handActivationTokenToNextWindow(const QString& token) {
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return;
    qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
}

}  // namespace

void AppDelegate::startStatusNotifierItem() {
    if (statusNotifierItem_ || !environment_.statusNotifierBus) return;
    statusMenuExport_ = std::make_unique<StatusMenuExport>(statusMenu_);
    DBusMenuExporter::Source menu;
    // Read as it would show now: a host may read it without opening it first.
    menu.layout = [this] {
        rebuildStatusMenu();
        return statusMenuExport_->layout();
    };
    menu.activate = [this](int id) { statusMenuExport_->activate(id); };
    // A host that sends a click where a menu should open gets the menu there.
    statusNotifierItem_ = new StatusNotifierMenuItem(
        {QCoreApplication::applicationName(), QStringLiteral("Perchlight"), QStringLiteral("Perchlight"),
         trayMarkIcon()},
        std::move(menu), [this](QPoint point) { statusMenu_->popup(point); }, *environment_.statusNotifierBus, this);
    connect(statusNotifierItem_, &StatusNotifierMenuItem::hostChanged, this, &AppDelegate::trayHostChanged);
    connect(statusNotifierItem_, &StatusNotifierMenuItem::watcherChanged, this, [this] { updateFallbackTrayIcon(); });
    connect(statusNotifierItem_, &StatusNotifierMenuItem::activationTokenProvided, this,
            &handActivationTokenToNextWindow);
    connect(statusNotifierItem_, &StatusNotifierMenuItem::hostAnswerLate, this, [this] {
        // A watcher stuck at the start leaves the launch's check no answer to wait for.
        if (reachabilityCheckPending_) openSettingsUnlessReachable();
    });
    followMenuInputs();
    statusNotifierItem_->start();
}

// What the menu shows comes from these alone: a host is told of a change as
// it happens (once a turn of the loop), not at its next read, so one that
// opens what it read before shows the marks as they are.
void AppDelegate::followMenuInputs() {
    const auto changed = [this] {
        if (statusNotifierItem_) statusNotifierItem_->menu()->menuChanged();
    };
    Preferences& preferences = model_->preferences();
    connect(&preferences, &Preferences::showPlayerChanged, this, changed);
    connect(&preferences, &Preferences::appsChanged, this, changed);
    if (UpdateService* updates = model_->updates()) connect(updates, &UpdateService::changed, this, changed);
}

void AppDelegate::trayHostChanged(bool) {
    updateFallbackTrayIcon();
    if (reachabilityCheckPending_) openSettingsUnlessReachable();
}

void AppDelegate::updateFallbackTrayIcon() {
    if (statusNotifierItem_ && statusNotifierItem_->hostRegistered() == true) {
        delete statusItem_;
        statusItem_ = nullptr;
    } else if (environment_.showsTrayIcon) {
        showFallbackTrayIcon();
    }
}

// Qt's tray icon asks the StatusNotifierWatcher, once per process and
// synchronously on this thread, whether a host is there, and if so makes
// this and every later icon an item of its own, beside the app's. It is made
// only while no watcher owns the name: Qt's look then costs the bus daemon
// alone, finds none, and keeps to the XEmbed icon for the process, which
// comes back whenever no host shows the app's item.
void AppDelegate::showFallbackTrayIcon() {
    if (statusItem_ || qtTrayIconIsItsOwnItem_) return;
    if (statusNotifierItem_ && statusNotifierItem_->watcherPresent() != false) return;
    statusItem_ = new QSystemTrayIcon(trayMarkIcon(), this);
    statusItem_->setToolTip(QStringLiteral("Perchlight"));
    statusItem_->setContextMenu(statusMenu_);
    // A plain click opens the same menu, as a menu-bar item would: at the
    // pointer on an X11 tray, where the click happened on our icon.
    connect(statusItem_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) statusMenu_->popup(QCursor::pos());
    });
    statusItem_->show();
    // A watcher that took its name just as Qt looked (or a desktop's Qt
    // theme that always does) makes Qt's icon an item of its own, its
    // connection made as the icon shows: it would stand beside the app's, so
    // it goes; and as Qt decided for the process, no later icon would differ.
    const QString qtItemConnection =
        QStringLiteral("org.kde.StatusNotifierItem-%1-1").arg(QCoreApplication::applicationPid());
    if (QDBusConnection(qtItemConnection).isConnected()) {
        qCWarning(shellLog()) << "Qt made its tray icon a StatusNotifierItem of its own; the app's item stands alone";
        qtTrayIconIsItsOwnItem_ = true;
        delete statusItem_;
        statusItem_ = nullptr;
    }
}

void AppDelegate::rebuildStatusMenu() {
    if (!statusMenu_ || !model_) return;
    const bool canCheck = model_->updates() && model_->updates()->canCheckForUpdates();
    fillMenu(statusMenu_, statusMenuEntries(*model_, canCheck));
    // Where the app draws the menu itself (an XEmbed tray, a click on the
    // icon) it takes the corner menus' scheme; a StatusNotifierItem host
    // draws the exported menu in its own.
    const bool desktopDark = environment_.desktopPrefersDark && environment_.desktopPrefersDark();
    statusMenu_->setPalette(cornerMenuPalette(statusMenu_->palette(),
                                              settingsWindowIsDark(model_->preferences().appearance(), desktopDark)));
    for (QMenu* submenu : statusMenu_->findChildren<QMenu*>()) submenu->setPalette(statusMenu_->palette());
}

// Each entry keeps its action from one opening to the next, and so the id a
// tray host knows its item by: a host may read the menu before it opens and
// click by id afterwards, and a click on an id that has gone is lost.
// Only what changed is added or removed.
void AppDelegate::fillMenu(QMenu* menu, const std::vector<StatusMenuEntry>& entries) {
    const QList<QAction*> present = menu->actions();
    std::vector<QAction*> wanted;
    int separators = 0;
    for (const StatusMenuEntry& entry : entries) {
        const QString key =
            statusMenuEntryKey(entry, entry.action == StatusMenuEntry::Action::separator ? separators++ : 0);
        const auto found = std::find_if(present.begin(), present.end(), [&](QAction* action) {
            return action->property(statusMenuEntryKeyProperty) == key;
        });
        QAction* action = found != present.end() ? *found : makeMenuAction(menu, entry, key);
        if (!entry.submenu.empty()) {
            fillMenu(action->menu(), entry.submenu);
        } else if (!action->isSeparator()) {
            action->setText(entry.title);
            action->setEnabled(entry.enabled);
            action->setCheckable(entry.checkable);
            action->setChecked(entry.checked);
            action->setShortcut(entry.shortcut.isEmpty() ? QKeySequence() : QKeySequence(entry.shortcut));
        }
        wanted.push_back(action);
    }
    for (QAction* action : present) {
        if (std::find(wanted.begin(), wanted.end(), action) != wanted.end()) continue;
        menu->removeAction(action);
        if (QMenu* submenu = action->menu()) delete submenu;  // its own action with it
        else delete action;
    }
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        const QList<QAction*> current = menu->actions();
        const auto index = static_cast<qsizetype>(i);
        if (index < current.size() && current[index] == wanted[i]) continue;
        if (current.contains(wanted[i])) menu->removeAction(wanted[i]);  // out of order: placed anew
        const QList<QAction*> remaining = menu->actions();
        menu->insertAction(index < remaining.size() ? remaining[index] : nullptr, wanted[i]);
    }
}

QAction* AppDelegate::makeMenuAction(QMenu* menu, const StatusMenuEntry& entry, const QString& key) {
    using Action = StatusMenuEntry::Action;
    QAction* action = nullptr;
    if (!entry.submenu.empty()) {
        action = (new QMenu(entry.title, menu))->menuAction();
    } else {
        action = new QAction(entry.title, menu);
        action->setSeparator(entry.action == Action::separator);
    }
    action->setProperty(statusMenuEntryKeyProperty, key);
    // Menu actions run after the menu has closed, on the main loop.
    const auto run = [this](auto fn) { return [this, fn] { postToMain(this, fn); }; };
    switch (entry.action) {
    case Action::toggleCorner: connect(action, &QAction::triggered, this, run([this] { togglePlayer(); })); break;
    case Action::selectApp: {
        const QString raw = qt(toString(*entry.app));
        action->setData(raw);
        connect(action, &QAction::triggered, this, run([this, raw] { selectCornerApp(raw); }));
        break;
    }
    case Action::openApps: connect(action, &QAction::triggered, this, run([this] { openApps(); })); break;
    case Action::openSettings: connect(action, &QAction::triggered, this, run([this] { openPreferences(); })); break;
    case Action::checkForUpdates: connect(action, &QAction::triggered, this, run([this] { checkForUpdates(); })); break;
    case Action::quit:
        connect(action, &QAction::triggered, this, run([this] {
                    if (environment_.quit) environment_.quit();
                }));
        break;
    case Action::none:
    case Action::separator: break;
    }
    return action;
}

// --- Application shortcuts (what a menu bar's key equivalents would be)

void AppDelegate::installMainMenu() {
    switchAppAction_ = new QAction(QStringLiteral("Switch App"), this);
    switchAppAction_->setShortcutContext(Qt::ApplicationShortcut);
    connect(switchAppAction_, &QAction::triggered, this, &AppDelegate::cycleApp);

    settingsAction_ = new QAction(QStringLiteral("Settings\u2026"), this);
    settingsAction_->setShortcut(QKeySequence(QString::fromLatin1(settingsShortcut)));
    settingsAction_->setShortcutContext(Qt::ApplicationShortcut);
    connect(settingsAction_, &QAction::triggered, this, &AppDelegate::openPreferences);

    quitAction_ = new QAction(QStringLiteral("Quit Perchlight"), this);
    quitAction_->setShortcut(QKeySequence(QString::fromLatin1(quitShortcut)));
    quitAction_->setShortcutContext(Qt::ApplicationShortcut);
    connect(quitAction_, &QAction::triggered, this, [this] {
        if (environment_.quit) environment_.quit();
    });

    updateSwitchAppShortcut();
    connect(&model_->preferences(), &Preferences::appSwitchShortcutChanged, this,
            &AppDelegate::updateSwitchAppShortcut);
}

void AppDelegate::updateSwitchAppShortcut() {
    const std::optional<AppSwitchShortcut>& shortcut = model_->preferences().appSwitchShortcut();
    // No shortcut, or one that validation rejects, leaves the command without a key.
    if (!shortcut || shortcut->validationMessage()) switchAppAction_->setShortcut(QKeySequence());
    else switchAppAction_->setShortcut(keySequenceFor(*shortcut));
}

void AppDelegate::addApplicationShortcuts(QWidget* window) {
    window->addAction(switchAppAction_);
    window->addAction(settingsAction_);
    window->addAction(quitAction_);
}

// --- Actions

void AppDelegate::selectCornerApp(const QString& rawValue) {
    const std::optional<CornerApp> app = cornerAppFromString(rawValue.toStdString());
    if (app) model_->selectApp(*app, true);
}

void AppDelegate::cycleApp() { model_->selectNextApp(); }

void AppDelegate::openApps() { model_->openSettings(SettingsPageID::apps); }

void AppDelegate::togglePlayer() {
    Preferences& preferences = model_->preferences();
    preferences.setShowPlayer(!preferences.showPlayer());
}

void AppDelegate::checkForUpdates() {
    UpdateService* updates = model_->updates();
    if (updates && updates->canCheckForUpdates()) updates->checkForUpdates();
}

// --- Settings window

void AppDelegate::showSettings() {
    if (!settingsWindow_) {
        auto* window = new QWidget(nullptr, Qt::Window);
        window->setWindowTitle(QStringLiteral("Perchlight"));
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        QWidget* content =
            environment_.makeSettingsContent ? environment_.makeSettingsContent(*model_) : placeholderSettingsContent();
        layout->addWidget(content);
        addApplicationShortcuts(window);
        settingsWindow_ = window;
        // Centred, unless a saved frame puts it where the user left it.
        std::optional<QPoint> remembered;
        if (auto saved = environment_.store->stringValue(settingsFrameKey)) {
            if (window->restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(*saved))))
                remembered = window->geometry().topLeft();
        }
        placeSettingsWindow(remembered);
        settingsFramePending_ = true;
        window->installEventFilter(this);
    }
    model_->setSettingsVisible(true, true);
    if (settingsWindow_->isMinimized())
        settingsWindow_->setWindowState(settingsWindow_->windowState() & ~Qt::WindowMinimized);
    settingsWindow_->show();
    settingsWindow_->raise();
    settingsWindow_->activateWindow();
}

void AppDelegate::placeSettingsWindow(std::optional<QPoint> remembered) {
    QWidget* window = settingsWindow_;
    if (!window) return;
    const std::optional<QPoint> probe =
        remembered ? std::optional<QPoint>(*remembered + QPoint(settingsWidth / 2, settingsHeight / 2)) : std::nullopt;
    QRect available;
    if (environment_.availableArea) {
        available = environment_.availableArea(probe);
    } else if (probe) {
        available = availableAreaAt(*probe);
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        available = screen->availableGeometry();
    }
    if (available.isEmpty()) {
        window->setFixedSize(settingsWidth, settingsHeight);
        return;
    }
    const QRect fitted =
        fittedWindowRect(available, QSize(settingsWidth, settingsHeight), windowFrameMargins(window), remembered);
    window->setFixedSize(fitted.size());
    window->setGeometry(fitted);
}

void AppDelegate::saveSettingsFrame() {
    if (!settingsWindow_) return;
    environment_.store->setValue(settingsFrameKey, settingsWindow_->saveGeometry().toBase64().toStdString());
}

void AppDelegate::settingsWindowHidden() {
    if (model_) model_->setSettingsVisible(false, false);
}

void AppDelegate::settingsWindowShown() {
    if (model_) model_->setSettingsVisible(true, true);
}

bool AppDelegate::eventFilter(QObject* watched, QEvent* event) {
    if (watched == settingsWindow_) {
        switch (event->type()) {
        case QEvent::Close: saveSettingsFrame(); break;
        case QEvent::Hide: settingsWindowHidden(); break;
        case QEvent::Show:
            if (!settingsWindow_->isMinimized()) settingsWindowShown();
            [[fallthrough]];
        case QEvent::Move:
        case QEvent::WindowActivate:
            // The first time the real frame is known, the window is fitted with it.
            if (settingsFramePending_ && knownFrameMargins(settingsWindow_)) {
                settingsFramePending_ = false;
                QPointer<QWidget> window = settingsWindow_;
                postToMain(this, [this, window] {
                    if (window) placeSettingsWindow(window->geometry().topLeft());
                });
            }
            break;
        case QEvent::WindowStateChange:
            if (settingsWindow_->isMinimized()) settingsWindowHidden();
            else if (static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMinimized)
                settingsWindowShown();
            break;
        default: break;
        }
    }
    return QObject::eventFilter(watched, event);
}

// --- Screens, sleep, wake and quit

void AppDelegate::subscribeToScreens() {
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!application) return;
    auto changed = [this] { postToMain(this, [this] { screenParametersChanged(); }); };
    auto watch = [this, changed](QScreen* screen) {
        connect(screen, &QScreen::geometryChanged, this, changed);
        connect(screen, &QScreen::availableGeometryChanged, this, changed);
    };
    for (QScreen* screen : QGuiApplication::screens()) watch(screen);
    connect(application, &QGuiApplication::screenAdded, this, [watch, changed](QScreen* screen) {
        watch(screen);
        changed();
    });
    connect(application, &QGuiApplication::screenRemoved, this, changed);
    connect(application, &QGuiApplication::primaryScreenChanged, this, changed);
    if (!environment_.desktopPanels) return;
    connect(environment_.desktopPanels, &DesktopPanels::changed, this, changed);
    connect(environment_.desktopPanels, &DesktopPanels::windowManagerArrived, this, [this] {
        if (corner_) corner_->windowManagerArrived();
    });
}

void AppDelegate::screenParametersChanged() {
    if (!model_) return;
    const DesktopPanels* panels = environment_.desktopPanels;
    model_->setScreens(panels ? currentScreens(panels->bottomPanels(), panels->strutlessPanels()) : currentScreens());
    if (corner_) corner_->updatePlacement();
}

void AppDelegate::workspaceDidWake() {
    if (!model_) return;
    model_->systemDidWake();
    if (corner_) corner_->updatePlacement();
}

void AppDelegate::workspaceWillSleep() {
    if (!model_) return;
    model_->systemWillSleep();
    if (corner_) corner_->systemWillSleep();
}

void AppDelegate::applicationWillTerminate() {
    if (!model_ || terminated_) return;
    terminated_ = true;
    saveSettingsFrame();
    model_->prepareForTermination();
    if (corner_) corner_->tearDown();
    model_->stopMediaForTermination();
}

}  // namespace perchlight
