/*
 * Fills an environment with the desktop's services: owned objects for scheduling, login and clock
 * events, and function objects for screens, name lookups, launching and URL opening.
 */
#include <QDesktopServices>

#include "platform/desktop_panels.h"
#include "platform/login_item.h"
#include "shell/app_model.h"
#include "shell/desktop_applications.h"

namespace perchlight {

AppModelEnvironment AppModelEnvironment::system(const DesktopPanels* panels) {
    AppModelEnvironment environment;
    environment.scheduler = std::make_unique<QtDelayScheduler>();
    // The raw pointer is captured, so a non-null `panels` must outlive this function; null reads
    // the screens without panel data.
    environment.screens = [panels] {
        return panels ? currentScreens(panels->bottomPanels(), panels->strutlessPanels()) : currentScreens();
    };
    environment.loginItem = std::make_unique<XdgAutostartLoginItem>();
    environment.clockEvents = std::make_unique<ClockEvents>();
    environment.loginSession = std::make_unique<LogindLoginSession>();
    environment.launchApplication = [](const std::string& id) { return launchDesktopEntry(id); };
    environment.applicationName = [](const std::string& id) { return desktopEntryName(id); };
    environment.processName = [](std::int64_t pid) { return runningProcessName(pid); };
    // `opened` runs before this returns, so callers must not expect a later callback.
    environment.openURL = [](const QUrl& url, std::function<void(bool)> opened) {
        opened(QDesktopServices::openUrl(url));
    };
    return environment;
}

}  // namespace perchlight
