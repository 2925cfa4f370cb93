/*
 * Checks how desktop entry ids are validated, how an id is resolved to a file and a display name
 * across an ordered list of folders, and how a process id becomes a name. Lookups use temporary
 * folders, so installed applications do not matter.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "shell/desktop_applications.h"

namespace perchlight {
namespace {

TEST(DesktopApplications, RefusesIdsThatCouldLeaveTheApplicationsFolders) {
    EXPECT_TRUE(isSafeDesktopEntryID("org.gnome.Rhythmbox3"));
    EXPECT_TRUE(isSafeDesktopEntryID("spotify"));
    for (const char* id : {"", "../etc/passwd", "a/b", ".hidden", "-flag", "name with space", "x\ny"})
        EXPECT_FALSE(isSafeDesktopEntryID(id)) << id;
}

TEST(DesktopApplications, FindsTheFirstEntryAndItsUntranslatedName) {
    QTemporaryDir first;
    QTemporaryDir second;
    auto write = [](const QString& folder, const QByteArray& text) {
        QFile file(QDir(folder).filePath("org.example.Player.desktop"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    // Only the second folder holds the entry at this point, so the lookup has to carry on past the
    // first.
    write(second.path(), "[Desktop Entry]\nName=Second\n");
    const QStringList folders{first.path(), second.path()};
    EXPECT_EQ(desktopEntryName("org.example.Player", folders), "Second");

    // The earlier folder now wins. Its text also holds two decoys, a Name in another group and a
    // translated Name[de], and the wanted key has spaces around its equals sign.
    write(
        first.path(),
        "# comment\n[Desktop Action new]\nName=New Window\n[Desktop Entry]\nName[de]=Spieler\nName = Example Player\n");
    EXPECT_EQ(desktopEntryName("org.example.Player", folders), "Example Player");
    EXPECT_EQ(desktopEntryPath("org.example.Player", folders),
              QDir(first.path()).filePath("org.example.Player.desktop"));
    EXPECT_EQ(desktopEntryName("missing", folders), QString());
    EXPECT_EQ(desktopEntryName("../org.example.Player", folders), QString());
}

TEST(DesktopApplications, NamesThisProcess) {
    EXPECT_FALSE(runningProcessName(QCoreApplication::applicationPid()).isEmpty());
    EXPECT_TRUE(runningProcessName(0).isEmpty());
}

}  // namespace
}  // namespace perchlight
