#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/login_item.h"
#include "platform/screens.h"
#include "log_capture.h"
#include "temporary_folder.h"

using namespace perchlight;

TEST(LoginItemTest, WritesReadsBackAndRemovesTheAutostartEntry) {
    TemporaryFolder folder;
    XdgAutostartLoginItem item(QString::fromStdString(folder.path() + "/autostart"), "/opt/My Apps/perchlight");
    EXPECT_FALSE(item.isEnabled());
    EXPECT_TRUE(item.setEnabled(true).isEmpty());
    EXPECT_TRUE(item.isEnabled());
    QFile file(item.entryPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // Its own argument tells a start at login from the user's.
    EXPECT_TRUE(text.contains("Exec=\"/opt/My Apps/perchlight\" --login-start\n"));
    EXPECT_TRUE(text.contains("Icon=app.perchlight.Perchlight\n"));
    struct stat info {};
    ASSERT_EQ(::stat(item.entryPath().toLocal8Bit().constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0077, 0u);
    EXPECT_TRUE(item.setEnabled(false).isEmpty());
    EXPECT_FALSE(item.isEnabled());
    EXPECT_TRUE(item.setEnabled(false).isEmpty());  // already gone is fine

    // An entry from before the argument gains it when written again.
    file.close();
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Desktop Entry]\nType=Application\nExec=\"/opt/My Apps/perchlight\"\n");
    file.close();
    ASSERT_TRUE(item.isEnabled());
    EXPECT_TRUE(item.setEnabled(true).isEmpty());
    QFile rewritten(item.entryPath());
    ASSERT_TRUE(rewritten.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(rewritten.readAll()).contains("Exec=\"/opt/My Apps/perchlight\" --login-start\n"));
}

// An entry that cannot go (here a folder in its place, which even the
// superuser cannot unlink) is refused in the user's words and logged with
// the system's.
TEST(LoginItemTest, ARemovalThatFailsIsLoggedWithItsCause) {
    TemporaryFolder folder;
    XdgAutostartLoginItem item(QString::fromStdString(folder.path() + "/autostart"), "/usr/bin/perchlight");
    ASSERT_TRUE(QDir().mkpath(item.entryPath() + "/inside"));
    perchlight::testing::LogCapture log;
    EXPECT_EQ(item.setEnabled(false), "Couldn't remove the login item.");
    EXPECT_TRUE(log.has("cannot remove the autostart entry", item.entryPath().toStdString()));
    EXPECT_EQ(log.texts("perchlight.platform", QtWarningMsg).size(), 1u);
}

// The entry's earlier name is adopted, with the user's own text, so that
// "Launch at login" keeps its state; an entry under the new name wins.
TEST(LoginItemTest, MovesTheEntryOfTheEarlierNameToTheAppId) {
    struct Case {
        const char* name;
        const char* legacyText;
        const char* currentText;  // null: no entry under the new name
        bool enabled;
        bool legacyRemains;
    };
    const Case cases[] = {
        {"enabled entry moves", "[Desktop Entry]\nExec=perchlight --mine\n", nullptr, true, false},
        {"switched off stays off", "[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n", nullptr, false, false},
        {"the new entry wins", "[Desktop Entry]\n", "[Desktop Entry]\nHidden=false\n", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        const QString autostart = QString::fromStdString(folder.path() + "/autostart");
        XdgAutostartLoginItem item(autostart, "/usr/bin/perchlight");
        EXPECT_TRUE(item.entryPath().endsWith("/autostart/app.perchlight.Perchlight.desktop"));
        ASSERT_TRUE(QDir().mkpath(autostart));
        const auto write = [](const QString& path, const char* text) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(text);
        };
        write(autostart + "/app.perchlight.desktop", c.legacyText);
        if (c.currentText) write(item.entryPath(), c.currentText);
        EXPECT_EQ(item.isEnabled(), c.enabled);
        EXPECT_EQ(QFile::exists(autostart + "/app.perchlight.desktop"), c.legacyRemains);
        QFile moved(item.entryPath());
        ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
        EXPECT_EQ(moved.readAll(), QByteArray(c.currentText ? c.currentText : c.legacyText));
    }
    // Switching off right after the move removes the moved entry.
    TemporaryFolder folder;
    const QString autostart = QString::fromStdString(folder.path() + "/autostart");
    ASSERT_TRUE(QDir().mkpath(autostart));
    QFile legacy(autostart + "/app.perchlight.desktop");
    ASSERT_TRUE(legacy.open(QIODevice::WriteOnly));
    legacy.write("[Desktop Entry]\n");
    legacy.close();
    XdgAutostartLoginItem item(autostart, "/usr/bin/perchlight");
    EXPECT_TRUE(item.setEnabled(false).isEmpty());
    EXPECT_FALSE(QFile::exists(legacy.fileName()));
    EXPECT_FALSE(QFile::exists(item.entryPath()));
}

TEST(LoginItemTest, ExecLineEscapesShellMeaningfulCharacters) {
    EXPECT_TRUE(XdgAutostartLoginItem::entryText("/home/a$b/\"q\"/perch")
                    .contains("Exec=\"/home/a\\\\$b/\\\\\"q\\\\\"/perch\""));
}

TEST(ScreensTest, StableNumbersAreNonZeroAndDistinct) {
    EXPECT_EQ(stableScreenNumber("DP-1", "ABC123"), stableScreenNumber("DP-1", "ABC123"));
    EXPECT_NE(stableScreenNumber("DP-1", "ABC123"), stableScreenNumber("DP-2", "ABC123"));
    EXPECT_NE(stableScreenNumber("", ""), 0u);
}
