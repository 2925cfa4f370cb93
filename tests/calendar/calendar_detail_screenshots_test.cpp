/*
 * Renders one details popover inside a plain window and saves it as a PNG. The rig supplies the
 * event, the window takes the settings kit's appearance, and the event loop runs until the layout
 * and painting are done or the hold time is over. The only check is that the picture could be
 * saved.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <QVBoxLayout>

#include "calendar/calendar_controller.h"
#include "calendar/calendar_detail_view.h"
#include "calendar_fixtures.h"
#include "calendar_rig.h"
#include "settings/settings_kit.h"
#include "widgets_application.h"

using namespace perchlight;
using namespace perchlight::testing;

// Shows the details popover of an invitation with a long Teams link, for
// looking at by eye. Run it on purpose with
//   PERCHLIGHT_SCREENSHOTS=/some/folder test_calendar --gtest_also_run_disabled_tests
//     --gtest_filter='*CalendarDetailScreenshots*'
// and PERCHLIGHT_SCREENSHOT_HOLD=<ms> to keep the window up on a real display.
TEST(CalendarDetailScreenshots, DISABLED_WritesThePopoverWithALongLink) {
    ensureWidgetsApplication();
    const QString folder = qEnvironmentVariable("PERCHLIGHT_SCREENSHOTS", QDir::tempPath() + "/perchlight-calendar");
    QDir().mkpath(folder);
    CalendarRig rig;
    rig.build(CalendarAuthorization::authorized, {"work"});
    CalendarEvent event =
        timedEvent("a", localDate("Europe/Berlin", 2025, 12, 16, 9), localDate("Europe/Berlin", 2025, 12, 16, 10));
    event.title = "Quarterly planning with the platform, payments and growth teams";
    std::string teams = "https://teams.microsoft.com/l/meetup-join/19%3ameeting_";
    teams += std::string(300, 'N') + "%40thread.v2/0?context=%7b%22Tid%22%7d";
    event.notes = "Join on your computer:\n" + teams + "\n\nAgenda: numbers, hiring, the roadmap.";
    // A second address, in the location rather than the notes, so the popover has links from two
    // fields to show.
    event.location = "https://us02web.zoom.us/j/81234567890?pwd=QWxhZGRpbjpvcGVuIHNlc2FtZQ1234567";
    rig.load({event});
    // Declared after the rig, so it is destroyed first and takes its child view along while the
    // controller the view was given still exists.
    QWidget window;
    window.setWindowTitle(QStringLiteral("Calendar popover"));
    followKitAppearance(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new CalendarDetailView(*rig.controller, CalendarPopover::details("a"), &window));
    window.move(100, 100);
    window.show();
    // Zero when the variable is unset or not a number; the do-while below still handles events
    // once before the grab.
    const int hold = qEnvironmentVariableIntValue("PERCHLIGHT_SCREENSHOT_HOLD");
    QElapsedTimer shown;
    shown.start();
    do QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    while (shown.elapsed() < hold);
    // grab() renders the widget itself rather than copying the screen, so other windows can't
    // cover the picture. save() returns false when the file can't be written.
    EXPECT_TRUE(window.grab().save(folder + "/popover-long-teams-link.png"));
}
