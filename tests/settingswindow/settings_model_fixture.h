/*
 * Creates the QApplication first, then gives a real AppModel two fixed screens, a Qt scheduler and
 * a login item that writes below a temporary folder.
 */
#pragma once

#include <memory>
#include <vector>

#include "platform/delay_scheduler.h"
#include "platform/key_value_store.h"
#include "platform/login_item.h"
#include "platform/screens.h"
#include "settings_test_support.h"
#include "shell/app_model.h"
#include "temporary_folder.h"

namespace perchlight::testing {

// A root model over an in-memory store, with two screens and its autostart
// entry in a temporary folder.
struct ModelFixture {
    ModelFixture() {
        app();
        // The appearance is a shared instance, so it is set again for each fixture and does not
        // carry over from an earlier test.
        SettingsAppearance::instance().setDark(false);
        screens = {ScreenInfo{101, "eDP-1", {0, 0, 1920, 1080}, {0, 0, 1920, 1050}, true},
                   ScreenInfo{202, "HDMI-1", {1920, 0, 2560, 1440}, {1920, 0, 2560, 1440}, false}};
        AppModelEnvironment environment;
        environment.scheduler = std::make_unique<QtDelayScheduler>();
        // Reads the member on each call, so a test can change screens later. The captured pointer
        // requires the fixture to stay at its address.
        environment.screens = [this] { return screens; };
        environment.loginItem =
            std::make_unique<XdgAutostartLoginItem>(autostartFolder(), "/opt/perchlight/perchlight");
        model = std::make_unique<AppModel>(store, factory, std::move(environment));
    }

    QString autostartFolder() const { return QString::fromStdString(folder.path()) + "/autostart"; }
    QString autostartEntry() const { return autostartFolder() + "/app.perchlight.Perchlight.desktop"; }

    TemporaryFolder folder;
    InMemoryKeyValueStore store;
    AppServiceFactory factory;
    std::vector<ScreenInfo> screens;
    // Declared last so that it is destroyed first, while the store, factory and screens it uses
    // still exist.
    std::unique_ptr<AppModel> model;
};

}  // namespace perchlight::testing
