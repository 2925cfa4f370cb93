/*
 * Checks the settings row that shows the chosen calendar folder and opens a chooser. The row keeps
 * no path of its own: it reads one through the first callback and hands the second a function to
 * call when choosing is over.
 */
#include <cstdlib>

#include <QDir>
#include <gtest/gtest.h>

#include "settings/calendar_folder_row.h"
#include "settings_test_support.h"

using namespace perchlight;
using perchlight::testing::app;

TEST(CalendarFolderRow, ShowsTheFolderAndChoosesThroughThePage) {
    app();
    std::string stored;
    std::function<void()> pending;
    // Stores the finish function instead of calling it, which lets the test stop at the moment
    // when the chooser is open and nothing is chosen yet.
    CalendarFolderRow row([&stored] { return stored; },
                          [&pending](std::function<void()> finished) { pending = finished; });
    EXPECT_EQ(row.title(), "Calendar folder");
    EXPECT_TRUE(row.subtitle().startsWith("No folder chosen")) << row.subtitle().toStdString();
    EXPECT_EQ(row.chooseButton()->text(), QStringLiteral("Choose\u2026"));

    row.chooseButton()->click();
    ASSERT_TRUE(pending) << "the chooser opens and the click returns";
    stored = QDir::homePath().toStdString() + "/calendars";
    // The new path is stored before this call, because finishing is what makes the row read it
    // again.
    pending();
    EXPECT_EQ(row.subtitle(), QStringLiteral("~/calendars"));

    struct Case {
        std::string folder;
        QString shown;
    };
    // The home folder shortens to "~" only as a whole path component. With a home of /home/u, the
    // last case is /home/ux/cal, which starts with the same letters but lies outside it and stays
    // unshortened.
    const Case cases[] = {
        {QDir::homePath().toStdString(), QStringLiteral("~")},
        {"/srv/calendars", QStringLiteral("/srv/calendars")},
        {QDir::homePath().toStdString() + "x/cal", QDir::homePath() + QStringLiteral("x/cal")},
    };
    for (const Case& c : cases) EXPECT_EQ(CalendarFolderRow::shownPath(c.folder), c.shown) << c.folder;
}
