/*
 * Runs Preferences over a SettingsFileKeyValueStore on a real path in a temporary folder, after
 * putting that path into an awkward state. A test prepares the path, builds the store and then the
 * Preferences on top of it, checks the values read, and usually makes a change to see what a save
 * does to the bytes on disk. Inner scopes end both objects before the file is read again, so
 * whatever they write on the way out counts too. Settings sit in the INI file as JSON text, which
 * is why string values carry a second pair of quotes.
 */
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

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

// Binary mode and stream-buffer iterators return the bytes as they are, NULs included, so results
// can be compared exactly. A path that cannot be opened gives an empty string, not an error.
std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Plain settings are compared with literal values, compound ones with their own standard() or
// default-constructed value. A setting not listed here, such as minimizeWhenIdle, goes unnoticed
// if a broken file changes it.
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
    // The config folder does not exist either, so the first save has to create it along with the
    // file.
    const std::string path = folder.path() + "/config/Perchlight.conf";
    {
        SettingsFileKeyValueStore store(path);
        Preferences preferences(store);
        expectDefaults(preferences);
        // Forces out any pending write, so the check below cannot pass merely because a write is
        // late.
        store.sync();
        EXPECT_FALSE(std::filesystem::exists(path));  // reading alone writes nothing
        preferences.setCorner(PlayerCorner::left);
        preferences.updateApps([](CornerApps& apps) { apps.setEnabled(calendar, true); });
        store.sync();
    }
    ASSERT_TRUE(std::filesystem::exists(path));
    // A second store on the same path plays the next launch. The standard apps, media and
    // pomodoro, must have gained calendar.
    SettingsFileKeyValueStore reopened(path);
    const Preferences preferences(reopened);
    EXPECT_EQ(preferences.corner(), PlayerCorner::left);
    EXPECT_EQ(preferences.apps().enabled, (std::set{media, pomodoro, calendar}));
}

TEST(PreferencesSettingsFileTest, CorruptFileStartsWithDefaults) {
    TemporaryFolder folder;
    const std::string path = folder.path() + "/Perchlight.conf";
    {
        std::ofstream file(path, std::ios::binary);
        // The length is passed because the text begins with a NUL, where construction from a plain
        // C string would stop at once. The 38 covers the 37 characters written here and the
        // literal's closing NUL; a larger number would read past it.
        file << std::string("\x00\xFF\xFE[General\n==\x01\x02 corner\n\"unterminated", 38) << "\n[[[\ninset=\n";
    }
    SettingsFileKeyValueStore store(path);
    const Preferences preferences(store);
    expectDefaults(preferences);
}

TEST(PreferencesSettingsFileTest, AFileThatIsNotASettingsFileIsKeptAsideAndNotRewritten) {
    TemporaryFolder folder;
    const std::string path = folder.path() + "/Perchlight.conf";
    const std::string kept = path + ".unreadable";
    std::string junk;
    // The fixed seed yields the same 4096 bytes on every run, so a failure can be repeated.
    std::mt19937 random(42);
    for (int i = 0; i < 4096; ++i) junk.push_back(static_cast<char>(random() & 0xFF));
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the store opens it.
    std::ofstream(path, std::ios::binary) << junk;
    {
        SettingsFileKeyValueStore store(path);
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

    // Another broken file later: it gets a copy of its own beside the first.
    std::filesystem::remove(path);
    std::ofstream(path, std::ios::binary) << std::string("\xFF\xFE not text\n", 12);
    {
        SettingsFileKeyValueStore store(path);
        Preferences preferences(store);
        expectDefaults(preferences);
        // There is no sync() here: the copy checked below must exist once the store has gone out
        // of scope.
        preferences.setInset(4);
    }
    EXPECT_EQ(readFile(kept), junk);
    // The second copy takes the suffix .1 because the plain .unreadable name is in use, and the
    // first copy must not be overwritten.
    EXPECT_EQ(readFile(kept + ".1"), std::string("\xFF\xFE not text\n", 12));
}

// Lines that are not keys (notes, stray words, foreign sections) stay in the
// file byte for byte around the keys the app rewrites; only a file without a
// single key is kept aside, at the first save.
TEST(PreferencesSettingsFileTest, LinesThatAreNotKeysStayAndAFileWithoutKeysIsKeptAside) {
    struct Case {
        const char* name;
        std::string text;
        bool keptAside;  // moved away at the first save: the app starts on its defaults
    };
    // In the file the value reads "\"rounded\"". The INI layer removes the outer quotes and the
    // backslashes, which leaves the JSON string "rounded".
    const std::string good = "[General]\ncornerShape=\"\\\"rounded\\\"\"\n";
    // The Latin-1 row holds a lone 0xE9 byte, which is not valid UTF-8; that alone must not get a
    // file with a good key moved away.
    const Case cases[] = {
        {"prose", "Dear diary,\nToday I moved the panel to the left.\n\nIt looked better there.\n", true},
        {"prose under a section", "[General]\nThis is not a settings file\n", true},
        {"a stray line among keys", good + "remember: rounded looks best\n", false},
        {"a note in Latin-1", "; caf\xE9\n" + good, false},
        {"keys, comments, blank lines", "; mine\n# also mine\n\n" + good + "\n", false},
        {"a value continued on the next line", good + "note=first \\\nsecond\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder, so no file or kept copy from an earlier case can affect
        // it.
        TemporaryFolder folder;
        const std::string path = folder.path() + "/Perchlight.conf";
        const std::string kept = path + ".unreadable";
        std::ofstream(path, std::ios::binary) << c.text;
        {
            SettingsFileKeyValueStore store(path);
            Preferences preferences(store);
            if (c.keptAside) expectDefaults(preferences);
            else EXPECT_EQ(preferences.cornerShape(), CornerShapeStyle::rounded);
            // Right is the default corner, so this is a real change and triggers the first save,
            // the moment at which a file without keys is moved.
            preferences.setCorner(PlayerCorner::left);
            store.sync();
        }
        if (c.keptAside) {
            EXPECT_EQ(readFile(kept), c.text);
            QSettings raw(QString::fromStdString(path), QSettings::IniFormat);
            EXPECT_EQ(raw.allKeys(), QStringList{QStringLiteral("corner")}) << "only what the app wrote";
        } else {
            EXPECT_FALSE(std::filesystem::exists(kept));
            const std::string saved = readFile(path);
            // Searches line by line, not for the whole text, because the saved file also holds the
            // new corner key. The cornerShape line is part of the text, so it too must keep its
            // exact spelling.
            std::istringstream lines(c.text);
            for (std::string line; std::getline(lines, line);)
                EXPECT_NE(saved.find(line + "\n"), std::string::npos) << "the user's line stays: " << line;
        }
        SettingsFileKeyValueStore reopened(path);
        EXPECT_EQ(Preferences(reopened).corner(), PlayerCorner::left);
    }
}

TEST(PreferencesSettingsFileTest, FolderInPlaceOfTheFileStartsWithDefaultsAndSurvivesChanges) {
    TemporaryFolder folder;
    const std::string path = folder.path() + "/Perchlight.conf";
    std::filesystem::create_directory(path);
    // The file inside shows whether the folder was replaced or emptied by the attempted save.
    std::ofstream(path + "/keep") << "kept";
    SettingsFileKeyValueStore store(path);
    Preferences preferences(store);
    expectDefaults(preferences);
    preferences.setInset(20);  // cannot be saved, must not crash
    store.sync();
    // The change still holds in memory for this session although it never reached the disk.
    EXPECT_EQ(preferences.inset(), 20);
    EXPECT_EQ(readFile(path + "/keep"), "kept");
}

TEST(PreferencesSettingsFileTest, UnreadableFileStartsWithDefaultsAndIsNotOverwritten) {
    if (::geteuid() == 0) GTEST_SKIP() << "file permissions do not stop the superuser from reading";
    TemporaryFolder folder;
    const std::string path = folder.path() + "/Perchlight.conf";
    // Written directly: Qt keeps files it has parsed in a per-process cache.
    std::ofstream(path) << "[General]\ncorner=left\ninset=30\n";
    // Read before the permissions go, since readFile would return an empty string afterwards. The
    // stored inset of 30 differs from the default 0, so expectDefaults would fail if the file had
    // been read after all.
    const std::string original = readFile(path);
    std::filesystem::permissions(path, std::filesystem::perms::none);
    {
        SettingsFileKeyValueStore store(path);
        Preferences preferences(store);
        expectDefaults(preferences);
        preferences.setShowPlayer(false);
        store.sync();
    }
    // Restored only after the store is gone, so a save made during its destruction also meets the
    // locked file. Without this step readFile could not open it.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(readFile(path), original);
}

TEST(PreferencesSettingsFileTest, WrongTypedValuesReadAsDefaultsAndEverythingElseIsKept) {
    TemporaryFolder folder;
    const std::string path = folder.path() + "/Perchlight.conf";
    {
        // Written the way a hand edit or an older version might leave them.
        QSettings raw(QString::fromStdString(path), QSettings::IniFormat);
        // This text is not JSON at all. The values after it do parse but have the wrong shape: a
        // number for a switch or a name, a string for a number, an object for a list, a list for a
        // record.
        raw.setValue("inset", "wide");
        raw.setValue("showPlayer", "12");
        raw.setValue("corner", "3");
        raw.setValue("displayID", "\"second\"");
        raw.setValue("favoriteApps", "{\"media\": true}");
        raw.setValue("cornerApps", "[1, 2, 3]");
        raw.setValue("appSwitchShortcut", "42");
        // Here the record is an object as expected and only a field inside it has the wrong type.
        raw.setValue("calendar", "{\"calendarIDs\": \"all\"}");
        raw.setValue("smartFocus.v1", "true");
        // Good values beside them, and values that belong to other parts of the app.
        raw.setValue("idleOpacity", "0.5");
        raw.setValue("cornerShape", "\"rounded\"");
        raw.setValue("minimizeWhenIdle", "true");
        raw.setValue("reminders.selectedList", "\"groceries\"");
        // Encoded twice: the outer layer is a JSON string whose content is itself the JSON text of
        // an object.
        raw.setValue("pomodoroState.v1", "\"{\\\"phase\\\":\\\"focus\\\"}\"");
        raw.sync();
    }
    {
        SettingsFileKeyValueStore store(path);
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

        // Any unrelated change will do: it makes the store rewrite the file, which is when the odd
        // values could get lost.
        preferences.setHideWhenPaused(true);
        store.sync();
    }
    QSettings raw(QString::fromStdString(path), QSettings::IniFormat);
    // Falling back to 0 on reading must not write that 0 over the user's text.
    EXPECT_EQ(raw.value("inset").toString(), "wide");
    EXPECT_EQ(raw.value("cornerApps").toString(), "[1, 2, 3]");
    EXPECT_EQ(raw.value("reminders.selectedList").toString(), "\"groceries\"");
    EXPECT_EQ(raw.value("pomodoroState.v1").toString(), "\"{\\\"phase\\\":\\\"focus\\\"}\"");
    EXPECT_EQ(raw.value("hideWhenPaused").toString(), "true");
    EXPECT_FALSE(std::filesystem::exists(path + ".unreadable")) << "a readable file with odd values stays in place";
}
