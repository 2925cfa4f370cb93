#pragma once

#include <memory>
#include <vector>

#include <QApplication>

#include "media/delay_scheduler.h"
#include "platform/color_scheme.h"
#include "platform/key_value_store.h"
#include "platform/login_item.h"
#include "platform/screens.h"
#include "settings/settings_appearance.h"
#include "shell/app_model.h"
#include "temporary_folder.h"

namespace perchlight::testing {

inline QApplication& app() {
    static int argc = 1;
    static char name[] = "test_settings";
    static char* argv[] = {name, nullptr};
    // Never destroyed: tearing Qt down during exit, after other statics are
    // gone, crashes in the input-device cleanup.
    static QApplication* application = new QApplication(argc, argv);
    return *application;
}

// The desktop's light or dark preference, set by the test.
class FakeColorScheme final : public DesktopColorScheme {
public:
    bool prefersDark() const override { return dark; }
    void set(bool value) {
        dark = value;
        emit prefersDarkChanged(value);
    }
    bool dark = false;
};

// A root model over an in-memory store, with two screens and its autostart
// entry in a temporary folder.
struct ModelFixture {
    ModelFixture() {
        app();
        SettingsAppearance::instance().setDark(false);
        screens = {ScreenInfo{101, "eDP-1", {0, 0, 1920, 1080}, {0, 0, 1920, 1050}, true},
                   ScreenInfo{202, "HDMI-1", {1920, 0, 2560, 1440}, {1920, 0, 2560, 1440}, false}};
        AppModelEnvironment environment;
        environment.scheduler = std::make_unique<QtDelayScheduler>();
        environment.screens = [this] { return screens; };
        environment.loginItem = std::make_unique<XdgAutostartLoginItem>(autostartFolder(), "/opt/perchlight/perchlight");
        model = std::make_unique<AppModel>(store, factory, std::move(environment));
    }

    QString autostartFolder() const { return QString::fromStdString(folder.path()) + "/autostart"; }
    QString autostartEntry() const { return autostartFolder() + "/app.perchlight.desktop"; }

    TemporaryFolder folder;
    InMemoryKeyValueStore store;
    AppServiceFactory factory;
    std::vector<ScreenInfo> screens;
    std::unique_ptr<AppModel> model;
};

}  // namespace perchlight::testing
