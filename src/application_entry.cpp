#include "application_entry.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWindow>
#include <QDBusConnection>

#include "calendardata/day_calendar.h"
#include "cards/app_mark.h"
#include "core/app_identity.h"
#include "core/date.h"
#include "core/login_start.h"
#include "platform/color_scheme.h"
#include "platform/connection_environment.h"
#include "platform/desktop_panels.h"
#include "platform/display_platform_choice.h"
#include "platform/display_reachability.h"
#include "platform/failure_log.h"
#include "platform/global_pointer.h"
#include "platform/key_value_store.h"
#include "platform/motion_preference.h"
#include "platform/platform_log.h"
#include "platform/session_bus_address.h"
#include "platform/single_instance.h"
#include "platform/sleep_watcher.h"
#include "platform/thread_name.h"
#include "platform/x11_window_hints.h"
#include "settingswindow/settings_view.h"
#include "shell/app_delegate.h"
#include "shell/corner_hosting_view.h"
#include "shell/corner_window_controller.h"
#include "shell/linux_app_services.h"
#include "shell/termination_signals.h"

#include "usage/claude_statusline_mode.h"
#include "usage/usage_log.h"

namespace perchlight {

namespace {

// The failures of the code the status-line mode shares with the app, in the
// app's log categories.
void logSharedCodeFailure(FailureArea area, bool warning, const std::string& message) {
    const QLoggingCategory& category = area == FailureArea::usage ? usageLog() : platformLog();
    if (warning) qCWarning(category).noquote() << QString::fromStdString(message);
    else qCDebug(category).noquote() << QString::fromStdString(message);
}

// The floating corner as the application delegate drives it.
class CornerPanel final : public CornerWindow {
public:
    CornerPanel(AppModel& model, CornerWindowController::Environment environment)
        : controller_(model, std::move(environment)) {}
    void updatePlacement() override { controller_.updatePlacement(); }
    // Resize drags end and the touchpad is let go before the machine sleeps.
    void systemWillSleep() override {
        if (CornerHostingView* hosting = controller_.hosting()) {
            cancelCornerResize(hosting);
            hosting->stopTrackpad();
        }
    }
    void tearDown() override { controller_.tearDown(); }
    void windowManagerArrived() override { controller_.windowManagerArrived(); }
    void afterFirstFrame(std::function<void()> work) override {
        QWidget* panel = controller_.panel();
        QWindow* window = panel && panel->isVisible() ? panel->windowHandle() : nullptr;
        if (!window || window->isExposed()) {
            work();
            return;
        }
        new FirstExposure(window, std::move(work));
    }

private:
    // Runs its work once the window is first exposed (its first frame is
    // drawn as that event is handled, so queued work comes after it), or
    // after a bound for a window manager that never maps it; then goes.
    class FirstExposure final : public QObject {
    public:
        FirstExposure(QWindow* window, std::function<void()> work) : QObject(window), work_(std::move(work)) {
            window->installEventFilter(this);
            constexpr int unmappedBoundMs = 2000;
            QTimer::singleShot(unmappedBoundMs, this, [this] { run(); });
        }
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) run();
            return false;
        }

    private:
        void run() {
            if (!work_) return;
            auto work = std::move(work_);
            work_ = nullptr;
            deleteLater();
            work();
        }
        std::function<void()> work_;
    };

    CornerWindowController controller_;
};

// How the app's own display connection is made.
void chooseConnection(ConnectionEnvironment& environment) {
    // The corner panel relies on X11 window hints; under Wayland the app goes
    // through XWayland unless the user picked a platform.
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* x11 = std::getenv("DISPLAY");
    if (wayland && *wayland && x11 && *x11) environment.setUnlessGiven("QT_QPA_PLATFORM", "xcb");
    // The app's paints are small: a time label, three bars, a stretch of a
    // line, a few times a second while music plays. Through shared-memory
    // images each paint waits for the X server to finish with the previous
    // one (a round trip that wakes two threads); sent over the socket, it
    // wakes none. Copying a few kilobytes costs less than the round trip.
    environment.setUnlessGiven("QT_XCB_NO_MITSHM", "1");
}

}  // namespace

std::optional<std::string> missingGraphicalSession(const std::function<const char*(const char*)>& variable) {
    const auto isSet = [&](const char* name) {
        const char* value = variable(name);
        return value != nullptr && *value != '\0';
    };
    if (isSet("DISPLAY") || isSet("WAYLAND_DISPLAY") || isSet("QT_QPA_PLATFORM")) return std::nullopt;
    return "Perchlight needs a graphical session: neither DISPLAY nor WAYLAND_DISPLAY is set.";
}

int runPerchlight(int argc, char** argv) {
    // Writes to a closed pipe (child processes, sockets) must fail, not kill us.
    std::signal(SIGPIPE, SIG_IGN);
    const bool startedAtLogin = takeLoginStartArgument(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--claude-statusline") == 0) return runClaudeStatusLineMode(argc, argv);
    setFailureListener(logSharedCodeFailure);

    // Without a display Qt would abort with a core dump and an advice to reinstall.
    if (const auto message = missingGraphicalSession([](const char* name) { return std::getenv(name); })) {
        std::fprintf(stderr, "%s\n", message->c_str());
        return 1;
    }
    // The time zone's rules, which the clock's watch reads before the corner
    // is built, load on another core while Qt starts. From here on this
    // thread changes the environment (the display's variables, Qt's start,
    // their restoring, the bus address) while that one runs, so that one reads
    // none of it: it is handed what it needs, read here before any change.
    // A zone it cannot tell so is left to the first question, on this thread.
    std::jthread zoneRules([variables = ZoneVariables::ofProcess()] {
        if (readZoneInForce(variables)) (void)DayCalendar::system().utcOffsetSeconds(Date::now());
    });
    nameThread(zoneRules.native_handle(), "app.perchlight.zone-rules");
    ConnectionEnvironment connection;
    const auto variable = [](const char* name) { return static_cast<const char*>(std::getenv(name)); };
    // A Wayland platform asked for without Qt's Wayland plugin: X11 where it
    // can, else one line (Qt itself would abort).
    const DisplayPlatformChoice platform = choosePlatformWithPlugins(variable, qtWaylandPluginInstalled);
    if (platform.failure) {
        std::fprintf(stderr, "%s\n", platform.failure->c_str());
        return 1;
    }
    if (platform.platform) connection.set("QT_QPA_PLATFORM", platform.platform->c_str());
    chooseConnection(connection);
    // A display that is named but does not answer ends the same way: one line.
    if (const auto message = unreachableDisplay(variable, DisplayProbe::system())) {
        std::fprintf(stderr, "%s\n", message->c_str());
        return 1;
    }
    // The display can still go away between the check and Qt's connection.
    DisplayFailureHandler displayFailure;
    QApplication app(argc, argv);
    displayFailure.release();
    connection.restore();
    keepSessionBusFromLaunching();
    app.setApplicationName("Perchlight");
    // The desktop matches the windows to the installed entry and its icon
    // (the Wayland app id, GNOME's and KDE's task lists, notifications).
    QGuiApplication::setDesktopFileName(QString::fromLatin1(appId));
    app.setQuitOnLastWindowClosed(false);

    // A second launch asks the running app to show Settings and leaves; so
    // does one the running app does not answer (said on stderr).
    SingleInstance instance;
    if (const SingleInstance::Claim claim = instance.claim(); claim != SingleInstance::Claim::runs)
        return claim == SingleInstance::Claim::reopened ? 0 : 1;

    SettingsFileKeyValueStore store;
    LinuxAppServiceFactory services;
    LogindSleepWatcher sleepWatcher;
    X11GlobalPointer pointer;
    X11DesktopPanels panels;
    PortalColorScheme colorScheme;
    PortalMotionPreference motion;

    AppDelegateEnvironment environment;
    environment.store = &store;
    environment.services = &services;
    environment.modelEnvironment = [&panels] { return AppModelEnvironment::system(&panels); };
    environment.makeCornerWindow = [&pointer, &colorScheme, &motion](AppModel& model) -> std::unique_ptr<CornerWindow> {
        return std::make_unique<CornerPanel>(
            model, CornerWindowController::Environment::system(&pointer, &colorScheme, &motion));
    };
    environment.makeSettingsContent = [&colorScheme](AppModel& model) -> QWidget* {
        return new SettingsView(model, SettingsEnvironment::system(&colorScheme));
    };
    environment.sleepNotifier = &sleepWatcher;
    environment.desktopPanels = &panels;
    environment.trayAvailable = [] { return xembedTrayRunning(); };
    environment.statusNotifierBus = QDBusConnection::sessionBus();
    environment.startedAtLogin = startedAtLogin;
    environment.desktopPrefersDark = [&colorScheme] { return colorScheme.prefersDark(); };
    environment.quit = [] { QCoreApplication::quit(); };

    zoneRules.join();
    AppDelegate delegate(std::move(environment));
    QObject::connect(&instance, &SingleInstance::reopenRequested, &delegate, &AppDelegate::reopen);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, &AppDelegate::applicationWillTerminate);
    TerminationSignals signals_;
    QObject::connect(&signals_, &TerminationSignals::terminationRequested, &app, &QCoreApplication::quit);
    delegate.launch();
    // The icon theme's lookup took a tenth of the way to the corner's first
    // frame, which shows no icon: the windows get it right after.
    delegate.afterCornerDrawn(
        [] { QApplication::setWindowIcon(QIcon::fromTheme(QString::fromLatin1(appId), appIcon())); });
    const int status = app.exec();
    store.sync();
    return status;
}

}  // namespace perchlight
