#pragma once

#include <QApplication>

#include "platform/color_scheme.h"
#include "settings/settings_appearance.h"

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

}  // namespace perchlight::testing
