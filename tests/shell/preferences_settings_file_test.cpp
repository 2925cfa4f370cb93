#include <filesystem>
#include <fstream>
#include <random>

#include <unistd.h>

#include <QSettings>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/key_value_store.h"
#include "shell/preferences.h"
#include "temporary_folder.h"

using namespace perchlight;

// The settings file on disk, as a user's machine may have it: missing,
// unreadable, corrupt or holding values of the wrong type. The app must start
// with the defaults and lose nothing else.
namespace {

using enum CornerApp;
namespace Keys = PreferenceKeys;

std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void expectDefaults(const Preferences& preferences) {
    EXPECT_EQ(preferences.corner(), PlayerCorner::right);
    EXPECT_EQ(preferences.cornerShape(), CornerShapeStyle::straight);
    EXPECT_EQ(preferences.inset(), 0);
    EXPECT_EQ(preferences.idleOpacity(), 0.7);
    EXPECT_TRUE(preferences.showPlayer());
    EXPECT_EQ(preferences.displayID(), 0);
    EXPECT_EQ(preferences.favoriteApps(), FavoriteApps::standard());
    EXPECT_EQ(preferences.apps(), CornerApps::standard());
    EXPECT_EQ(preferences.appSwitchShortcut(), AppSwitchShortcut::standard());
    EXPECT_EQ(preferences.calendar(), CalendarSettings{});
    EXPECT_EQ(preferences.smartFocus(), SmartFocusSettings{});
}

}  // namespace

TEST(PreferencesSettingsFileTest, MissingFileStartsWithDefaultsAndIsCreatedOnTheFirstChange) {
    TemporaryFolder folder;
    const std::string path = folder.path() + "/config/Perchlight.conf";
    {
        QSettingsKeyValueStore store(path);
        Preferences preferences(store);
        expectDefaults(preferences);
        store.sync();
        EXPECT_FALSE(std::filesystem::exists(path));  // reading alone writes nothing
        preferences.setCorner(PlayerCorner::left);
        preferences.updateApps([](CornerApps& apps) { apps.setEnabled(calendar, true); });
        store.sync();
    }
    ASSERT_TRUE(std::filesystem::exists(path));
    QSettingsKeyValueStore reopened(path);
    const Preferences preferences(reopened);
    EXPECT_EQ(preferences.corner(), PlayerCorner::left);
    EXPECT_EQ(preferences.apps().enabled, (std::set{media, pomodoro, calendar}));
}

TEST(PreferencesSettingsFileTest, CorruptFileStartsWithDefaults) {
    TemporaryFolder folder;
    const std::string path = folder.path() + "/Perchlight.conf";
    {
        std::ofstream file(path, std::ios::binary);
        file << std::string("\x00\xFF\xFE[General\n==\x01\x02 corner\n\"unterminated", 38) << "\n[[[\ninset=\n";
    }
    QSettingsKeyValueStore store(path);
    const Preferences preferences(store);
    expectDefaults(preferences);
}

TEST(PreferencesSettingsFileTest, AFileThatIsNotASettingsFileIsKeptAsideOnceAndNotRewritten) {
    TemporaryFolder folder;
    const std::string path = folder.path() + "/Perchlight.conf";
    const std::string kept = path + ".unreadable";
    std::string junk;
    std::mt19937 random(42);
    for (int i = 0; i < 4096; ++i) junk.push_back(static_cast<char>(random() & 0xFF));
    std::ofstream(path, std::ios::binary) << junk;
    {
        QSettingsKeyValueStore store(path);
        Preferences preferences(store);
        expectDefaults(preferences);
        preferences.setCorner(PlayerCorner::left);
        store.sync();
    }
    EXPECT_EQ(readFile(kept), junk) << "the unreadable file is kept as it was";
    {
        // Only what the app wrote: none of the junk came back as keys.
        QSettings raw(QString::fromStdString(path), QSettings::IniFormat);
        EXPECT_EQ(raw.allKeys(), QStringList{QStringLiteral("corner")});
    }

    // Another broken file later: its copy replaces the older one.
    std::filesystem::remove(path);
    std::ofstream(path, std::ios::binary) << std::string("\xFF\xFE not text\n", 12);
    {
        QSettingsKeyValueStore store(path);
        expectDefaults(Preferences(store));
    }
    EXPECT_EQ(readFile(kept), std::string("\xFF\xFE not text\n", 12));
    EXPECT_FALSE(std::filesystem::exists(folder.path() + "/Perchlight.conf.unreadable.unreadable"));
}

// Valid UTF-8 that the INI reader takes without an error: lines that are not
// keys are passed over by the reader and dropped by its next write.
TEST(PreferencesSettingsFileTest, LinesThatAreNotKeysAreKeptInACopyBeforeTheFirstWrite) {
    struct Case {
        const char* name;
        std::string text;
        bool keptAside;    // the file is moved away: the app starts on its defaults
        bool copied;       // a copy is kept and the file's keys are read
    };
    const std::string good = "[General]\ncornerShape=\"\\\"rounded\\\"\"\n";
    const Case cases[] = {
        {"prose", "Dear diary,\nToday I moved the panel to the left.\n\nIt looked better there.\n", true, false},
        {"prose under a section", "[General]\nThis is not a settings file\n", true, false},
        {"a stray line among keys", good + "remember: rounded looks best\n", false, true},
        {"keys, comments, blank lines", "; mine\n# also mine\n\n" + good + "\n", false, false},
        {"a value continued on the next line", good + "note=first \\\nsecond\n", false, false},
        {"a quoted value over two lines", good + "note=\"first\nsecond\"\n", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        const std::string path = folder.path() + "/Perchlight.conf";
        const std::string kept = path + ".unreadable";
        std::ofstream(path, std::ios::binary) << c.text;
        {
            QSettingsKeyValueStore store(path);
            Preferences preferences(store);
            if (c.keptAside) expectDefaults(preferences);
            else EXPECT_EQ(preferences.cornerShape(), CornerShapeStyle::rounded);
            if (c.keptAside || c.copied) EXPECT_EQ(readFile(kept), c.text) << "kept before anything is written";
            else EXPECT_FALSE(std::filesystem::exists(kept));
            preferences.setCorner(PlayerCorner::left);
            store.sync();
        }
        if (c.keptAside) {
            EXPECT_EQ(readFile(kept), c.text);
            QSettings raw(QString::fromStdString(path), QSettings::IniFormat);
            EXPECT_EQ(raw.allKeys(), QStringList{QStringLiteral("corner")}) << "only what the app wrote";
        }
        QSettingsKeyValueStore reopened(path);
        EXPECT_EQ(Preferences(reopened).corner(), PlayerCorner::left);
    }
}

TEST(PreferencesSettingsFileTest, FolderInPlaceOfTheFileStartsWithDefaultsAndSurvivesChanges) {
    TemporaryFolder folder;
    const std::string path = folder.path() + "/Perchlight.conf";
    std::filesystem::create_directory(path);
    std::ofstream(path + "/keep") << "kept";
    QSettingsKeyValueStore store(path);
    Preferences preferences(store);
    expectDefaults(preferences);
    preferences.setInset(20);  // cannot be saved, must not crash
    store.sync();
    EXPECT_EQ(preferences.inset(), 20);
    EXPECT_EQ(readFile(path + "/keep"), "kept");
}

TEST(PreferencesSettingsFileTest, UnreadableFileStartsWithDefaultsAndIsNotOverwritten) {
    if (::geteuid() == 0) GTEST_SKIP() << "file permissions do not stop the superuser from reading";
    TemporaryFolder folder;
    const std::string path = folder.path() + "/Perchlight.conf";
    // Written directly: Qt keeps files it has parsed in a per-process cache.
    std::ofstream(path) << "[General]\ncorner=left\ninset=30\n";
    const std::string original = readFile(path);
    std::filesystem::permissions(path, std::filesystem::perms::none);
    {
        QSettingsKeyValueStore store(path);
        Preferences preferences(store);
        expectDefaults(preferences);
        preferences.setShowPlayer(false);
        store.sync();
    }
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(readFile(path), original);
}

TEST(PreferencesSettingsFileTest, WrongTypedValuesReadAsDefaultsAndEverythingElseIsKept) {
    TemporaryFolder folder;
    const std::string path = folder.path() + "/Perchlight.conf";
    {
        // Written the way a hand edit or an older version might leave them.
        QSettings raw(QString::fromStdString(path), QSettings::IniFormat);
        raw.setValue("inset", "wide");
        raw.setValue("showPlayer", "12");
        raw.setValue("corner", "3");
        raw.setValue("displayID", "\"second\"");
        raw.setValue("favoriteApps", "{\"media\": true}");
        raw.setValue("cornerApps", "[1, 2, 3]");
        raw.setValue("appSwitchShortcut", "42");
        raw.setValue("calendar", "{\"calendarIDs\": \"all\"}");
        raw.setValue("smartFocus.v1", "true");
        // Good values beside them, and values that belong to other parts of the app.
        raw.setValue("idleOpacity", "0.5");
        raw.setValue("cornerShape", "\"rounded\"");
        raw.setValue("minimizeWhenIdle", "true");
        raw.setValue("reminders.selectedList", "\"groceries\"");
        raw.setValue("pomodoroState.v1", "\"{\\\"phase\\\":\\\"focus\\\"}\"");
        raw.sync();
    }
    {
        QSettingsKeyValueStore store(path);
        Preferences preferences(store);
        EXPECT_EQ(preferences.inset(), 0);
        EXPECT_TRUE(preferences.showPlayer());
        EXPECT_EQ(preferences.corner(), PlayerCorner::right);
        EXPECT_EQ(preferences.displayID(), 0);
        EXPECT_EQ(preferences.favoriteApps(), FavoriteApps::standard());
        EXPECT_EQ(preferences.apps(), CornerApps::standard());
        EXPECT_EQ(preferences.appSwitchShortcut(), AppSwitchShortcut::standard());
        EXPECT_EQ(preferences.calendar(), CalendarSettings{});
        EXPECT_EQ(preferences.smartFocus(), SmartFocusSettings{});
        EXPECT_EQ(preferences.idleOpacity(), 0.5);
        EXPECT_EQ(preferences.cornerShape(), CornerShapeStyle::rounded);
        EXPECT_TRUE(preferences.minimizeWhenIdle());

        preferences.setHideWhenPaused(true);
        store.sync();
    }
    QSettings raw(QString::fromStdString(path), QSettings::IniFormat);
    EXPECT_EQ(raw.value("inset").toString(), "wide");
    EXPECT_EQ(raw.value("cornerApps").toString(), "[1, 2, 3]");
    EXPECT_EQ(raw.value("reminders.selectedList").toString(), "\"groceries\"");
    EXPECT_EQ(raw.value("pomodoroState.v1").toString(), "\"{\\\"phase\\\":\\\"focus\\\"}\"");
    EXPECT_EQ(raw.value("hideWhenPaused").toString(), "true");
    EXPECT_FALSE(std::filesystem::exists(path + ".unreadable")) << "a readable file with odd values stays in place";
}
