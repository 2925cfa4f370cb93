/*
 * Checks that the calendar settings page updates its rows in place when calendars are read again,
 * instead of rebuilding them under the user. The page sits in a small scroll area with one switch
 * focused while the store's calendars are renamed and then reduced. Scroll position, focus and the
 * switch itself must survive each read, and none of this may write settings.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

#include "calendar/calendar_controller.h"
#include "calendar/calendar_settings_view.h"
#include "calendar_rig.h"
#include "settings/settings_kit.h"
#include "widgets_application.h"

using namespace perchlight;
using namespace perchlight::testing;

TEST(CalendarSettingsPlaceTest, ARefreshKeepsTheScrollPositionAndTheFocusedSwitch) {
    ensureWidgetsApplication();
    CalendarRig rig;
    rig.build(CalendarAuthorization::authorized, {"work"},
              {{"work", "Work", "Google", 0, 0.5, 1},
               {"home", "Home", "Google", 1, 0, 0},
               {"club", "Club", "iCloud", 0, 1, 0}});
    // Answers the first read, so that the calendars have arrived before the page is built.
    rig.settle();
    CalendarSettings stored = rig.controller->settings();
    int writes = 0;
    auto* page = new CalendarSettingsView(
        *rig.controller, [&] { return stored; },
        [&](const CalendarSettings& settings) {
            stored = settings;
            ++writes;
        },
        [] { return true; });
    QScrollArea window;
    window.setWidgetResizable(true);
    // The scroll area takes ownership of the page. It is declared after the rig and the stored
    // settings, so the page is gone before anything its callbacks refer to.
    window.setWidget(page);
    window.resize(640, 120);
    window.show();
    QApplication::setActiveWindow(&window);
    QCoreApplication::processEvents();
    QScrollBar* bar = window.verticalScrollBar();
    ASSERT_GE(bar->maximum(), 569);
    bar->setValue(569);
    // A QPointer turns null when its widget is deleted, so a rebuilt switch can't pass for the old
    // one by landing at the same address.
    QPointer<SettingsToggle> home = page->calendarSwitch("home");
    ASSERT_TRUE(home);
    home->setFocus();
    ASSERT_TRUE(home->hasFocus());

    // The minute's refresh, then a calendar renamed.
    emit rig.controller->changed();
    rig.store->contents.calendars = {{"work", "Work", "Google", 0, 0.5, 1},
                                     {"home", "Home (shared)", "Google", 1, 0, 0},
                                     {"club", "Club", "iCloud", 0, 1, 0}};
    rig.controller->refresh();
    rig.settle();
    // processEvents() alone doesn't carry out deleteLater() here, so pending deletions are forced.
    // A switch that was replaced would otherwise still look alive.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), 569);
    EXPECT_EQ(page->calendarSwitch("home"), home);
    EXPECT_TRUE(home->hasFocus());
    EXPECT_EQ(home->accessibleName(), QStringLiteral("Show Home (shared) from Google"));
    EXPECT_TRUE(page->texts().contains(QStringLiteral("Home (shared)")));

    // A calendar gone: its row goes, the others stay.
    rig.store->contents.calendars.pop_back();
    // The club was last in the list, so pop_back() removed it and left the focused row alone.
    rig.controller->refresh();
    rig.settle();
    EXPECT_EQ(page->calendarSwitch("club"), nullptr);
    EXPECT_EQ(page->calendarSwitch("home"), home);
    EXPECT_TRUE(home->hasFocus());
    EXPECT_EQ(writes, 0);  // showing the stored state writes nothing
}
