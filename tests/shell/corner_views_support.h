#pragma once

#include <memory>

#include <QApplication>

#include "platform/key_value_store.h"
#include "platform/login_item.h"
#include "shell/app_model.h"

namespace perchlight::testing {

// One QApplication for the whole test binary, whoever asks first.
inline void ensureViewsApplication() {
    if (QCoreApplication::instance() != nullptr) return;
    static int argc = 1;
    static char name[] = "test_shell";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

// A root model with no feature services, over an in-memory store.
struct CornerModelFixture {
    InMemoryKeyValueStore store;
    AppServiceFactory factory;
    std::unique_ptr<AppModel> model;

    explicit CornerModelFixture(std::vector<ScreenInfo> screens = {}) {
        ensureViewsApplication();
        AppModelEnvironment environment;
        environment.scheduler = std::make_unique<QtDelayScheduler>();
        environment.screens = [screens] { return screens; };
        model = std::make_unique<AppModel>(store, factory, std::move(environment));
    }
};

// A 1440 × 900 display with a 25-pixel panel along its bottom.
inline ScreenInfo laptopScreen() {
    ScreenInfo screen;
    screen.number = 7;
    screen.name = QStringLiteral("eDP-1");
    screen.frame = QRect(0, 0, 1440, 900);
    screen.visibleFrame = QRect(0, 0, 1440, 875);
    screen.primary = true;
    return screen;
}

}  // namespace perchlight::testing
