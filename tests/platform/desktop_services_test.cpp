#include <QDBusVariant>
#include <QFile>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/color_scheme.h"
#include "platform/login_item.h"
#include "platform/screens.h"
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
    EXPECT_TRUE(text.contains("Exec=\"/opt/My Apps/perchlight\"\n"));
    struct stat info {};
    ASSERT_EQ(::stat(item.entryPath().toLocal8Bit().constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0077, 0u);
    EXPECT_TRUE(item.setEnabled(false).isEmpty());
    EXPECT_FALSE(item.isEnabled());
    EXPECT_TRUE(item.setEnabled(false).isEmpty());  // already gone is fine
}

TEST(LoginItemTest, ExecLineEscapesShellMeaningfulCharacters) {
    EXPECT_TRUE(XdgAutostartLoginItem::entryText("/home/a$b/\"q\"/perch").contains("Exec=\"/home/a\\\\$b/\\\\\"q\\\\\"/perch\""));
}

TEST(ScreensTest, StableNumbersAreNonZeroAndDistinct) {
    EXPECT_EQ(stableScreenNumber("DP-1", "ABC123"), stableScreenNumber("DP-1", "ABC123"));
    EXPECT_NE(stableScreenNumber("DP-1", "ABC123"), stableScreenNumber("DP-2", "ABC123"));
    EXPECT_NE(stableScreenNumber("", ""), 0u);
}

TEST(ColorSchemeTest, UnwrapsPortalValues) {
    EXPECT_TRUE(colorSchemeIsDark(QVariant(1u)));
    EXPECT_FALSE(colorSchemeIsDark(QVariant(2u)));
    EXPECT_FALSE(colorSchemeIsDark(QVariant(0u)));
    EXPECT_TRUE(colorSchemeIsDark(QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(1u))))));
    EXPECT_FALSE(colorSchemeIsDark(QVariant(QString("dark"))));
}
