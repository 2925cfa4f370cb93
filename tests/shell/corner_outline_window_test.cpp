/*
 * Checks that the outline window takes its geometry and visibility from the preferences, both when
 * built and after later changes.
 */
#include <QApplication>
#include <gtest/gtest.h>

#include "platform/key_value_store.h"
#include "shell/corner_outline_window.h"
#include "shell/corner_screen_placement.h"
#include "shell/preferences.h"

using namespace perchlight;

namespace {

QApplication& application() {
    static int argc = 1;
    static char name[] = "test_shell";
    static char* argv[] = {name, nullptr};
    // Qt allows one application object per process, so an existing one is reused. argc and argv
    // are static because QApplication keeps referring to them.
    static QApplication* instance = QApplication::instance() ? qobject_cast<QApplication*>(QApplication::instance())
                                                              : new QApplication(argc, argv);
    return *instance;
}

}  // namespace

TEST(CornerOutlineWindowTest, FollowsThePlacementTheSettingsGive) {
    application();
    InMemoryKeyValueStore store;
    store.setValue(PreferenceKeys::corner, "left");
    Preferences preferences(store);
    CornerOutlineWindow window(preferences);

    // Reads the preferences anew on each call, so one helper serves before and after the setters.
    const auto expected = [&] {
        return cornerPanelGeometry(currentScreens(), true, preferences.displayID(), preferences.cornerShape(),
                                   preferences.corner(), preferences.inset());
    };
    ASSERT_TRUE(expected().has_value());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.geometry(), *expected());
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_EQ(window.windowTitle(), "Perchlight Corner");

    preferences.setCornerShape(CornerShapeStyle::rounded);
    preferences.setInset(30);
    // Lets any queued update run before the geometry is read.
    QApplication::processEvents();
    EXPECT_EQ(window.geometry(), *expected());
    // A fixed width beside the computed geometry shows that the rounded shape took effect, as the
    // straight figure's panel is 240 wide.
    EXPECT_EQ(window.geometry().width(), 216);

    preferences.setShowPlayer(false);
    QApplication::processEvents();
    EXPECT_FALSE(window.isVisible());
    preferences.setShowPlayer(true);
    QApplication::processEvents();
    EXPECT_TRUE(window.isVisible());
}
