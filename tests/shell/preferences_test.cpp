/*
 * Checks how Preferences turns stored values into settings and back, on an in-memory store that
 * the tests fill and inspect directly. Plain settings are stored as JSON values, compound ones as
 * a string of JSON text that recordValue() parses again. Reading is forgiving: a value out of
 * range or of the wrong kind is clamped or replaced by a default, and the store is left as it was.
 * Setters write at once and without clamping, so an out-of-range number is corrected only when a
 * new Preferences reads it. Signals go out only when a value really changes.
 */
#include <limits>

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/key_value_store.h"
#include "shell/preferences.h"

using namespace perchlight;
using nlohmann::json;

namespace {

using enum CornerApp;
namespace Keys = PreferenceKeys;

// Stores a record the way Preferences does: as its JSON text.
void storeRecord(KeyValueStore& store, const char* key, const char* text) { store.setValue(key, std::string(text)); }

// Favourites and corner apps are spelled out here instead of being compared with standard(), so a
// changed default in those classes fails this test. The shortcut, the scroll settings and Smart
// Focus are compared with their own defaults.
void expectFirstLaunchValues(const Preferences& preferences) {
    EXPECT_EQ(preferences.corner(), PlayerCorner::right);
    EXPECT_EQ(preferences.cornerShape(), CornerShapeStyle::straight);
    EXPECT_EQ(preferences.appearance(), AppearanceMode::system);
    EXPECT_EQ(preferences.favoriteApps(), FavoriteApps({media, agents, aiUsage}));
    EXPECT_TRUE(preferences.fourFingerDoubleTap());
    EXPECT_FALSE(preferences.experimentalAppSwipe());
    EXPECT_TRUE(preferences.artworkTint());
    EXPECT_FALSE(preferences.hideWhenPaused());
    EXPECT_TRUE(preferences.showPlayer());
    EXPECT_EQ(preferences.inset(), 0);
    EXPECT_EQ(preferences.displayID(), 0);
    EXPECT_EQ(preferences.idleOpacity(), 0.7);
    EXPECT_FALSE(preferences.minimizeWhenIdle());
    EXPECT_EQ(preferences.cornerExpandedFraction(), 1);
    EXPECT_EQ(preferences.apps(), CornerApps({media, pomodoro}, media));
    EXPECT_EQ(preferences.appSwitchShortcut(), AppSwitchShortcut::standard());
    EXPECT_EQ(preferences.appSwitchScroll(), AppSwitchScrollSettings::standard());
    EXPECT_EQ(preferences.smartFocus(), SmartFocusSettings{});
    EXPECT_FALSE(preferences.smartFocus().enabled);
    EXPECT_EQ(preferences.systemStats().metrics().size(), 4u);
    EXPECT_EQ(preferences.systemStats().interval(), SystemStatsInterval::two);
    // No calendars chosen, a week of look-ahead and both switches on.
    EXPECT_EQ(preferences.calendar(), (CalendarSettings{{}, CalendarLookAhead::week, true, true}));
}

}  // namespace

TEST(PreferencesTest, FirstLaunchReadsTheDefaultsAndWritesNothing) {
    InMemoryKeyValueStore store;
    const Preferences preferences(store);
    expectFirstLaunchValues(preferences);
    // As no default is ever stored by reading, a default changed later still reaches users who
    // never chose a value.
    EXPECT_TRUE(store.values().empty());
}

// Inset is held to 0 to 64 and idle opacity to 0.2 to 1, so 100 reads as 64 and 0.05 as 0.2. The
// expanded fraction differs at its lower end: 0.01 or less goes back to the full 1, not up to a
// minimum, while 0.011 is kept.
TEST(PreferencesTest, StoredNumbersAreClampedWhenRead) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A null in the stored column stands for a value that is not a number and must give the
    // default. It is also what the JSON library writes for NaN and infinity.
    struct Case {
        const char* key;
        json stored;
        double read;
    };
    const Case cases[] = {
        {Keys::inset, -3, 0},
        {Keys::inset, 100, 64},
        {Keys::inset, 12.5, 12.5},
        {Keys::inset, nullptr, 0},
        {Keys::idleOpacity, 0.05, 0.2},
        {Keys::idleOpacity, 1.4, 1},
        {Keys::idleOpacity, 0.5, 0.5},
        {Keys::idleOpacity, nullptr, 0.7},
        {Keys::cornerExpandedFraction, 0.01, 1},
        {Keys::cornerExpandedFraction, 0.011, 0.011},
        {Keys::cornerExpandedFraction, 2, 1},
        {Keys::cornerExpandedFraction, -0.5, 1},
        {Keys::cornerExpandedFraction, nullptr, 1},
    };
    for (const auto& c : cases) {
        InMemoryKeyValueStore store;
        store.setValue(c.key, c.stored);
        const Preferences preferences(store);
        // The keys are turned into std::string because comparing two const char pointers would
        // compare addresses, not text.
        const double read = std::string(c.key) == Keys::inset         ? preferences.inset()
                            : std::string(c.key) == Keys::idleOpacity ? preferences.idleOpacity()
                                                                      : preferences.cornerExpandedFraction();
        EXPECT_EQ(read, c.read) << c.key << " stored as " << c.stored.dump();
    }
    // NaN compares false with every number, so an ordinary range check can let it through. Each
    // clamp therefore needs a fallback of its own: 0 for the inset, 0.7 for the opacity and 1 for
    // the fraction.
    EXPECT_EQ(Preferences::clampedInset(nan), 0);
    EXPECT_EQ(Preferences::clampedIdleOpacity(std::numeric_limits<double>::infinity()), 0.7);
    EXPECT_EQ(Preferences::clampedIdleOpacity(nan), 0.7);
    EXPECT_EQ(Preferences::clampedCornerExpandedFraction(nan), 1);
    // Infinity is treated differently by the two clamps: the inset stops at its upper bound of 64,
    // whereas the opacity above returns to its default of 0.7 and not to 1.
    EXPECT_EQ(Preferences::clampedInset(std::numeric_limits<double>::infinity()), 64);
}

// Names must match exactly, including case: "Left" is not "left", and "round" does not pass for
// "rounded".
TEST(PreferencesTest, UnknownNamesReadAsTheDefaultCase) {
    InMemoryKeyValueStore store;
    store.setValue(Keys::corner, "Left");
    store.setValue(Keys::cornerShape, "round");
    store.setValue(Keys::appearance, "Dark");
    EXPECT_EQ(Preferences(store).corner(), PlayerCorner::right);
    EXPECT_EQ(Preferences(store).cornerShape(), CornerShapeStyle::straight);
    EXPECT_EQ(Preferences(store).appearance(), AppearanceMode::system);

    // The same three keys with the right spelling show that the spelling alone caused the defaults
    // above.
    store.setValue(Keys::corner, "left");
    store.setValue(Keys::cornerShape, "rounded");
    store.setValue(Keys::appearance, "dark");
    const Preferences preferences(store);
    EXPECT_EQ(preferences.corner(), PlayerCorner::left);
    EXPECT_EQ(preferences.cornerShape(), CornerShapeStyle::rounded);
    EXPECT_EQ(preferences.appearance(), AppearanceMode::dark);
}

TEST(PreferencesTest, FavouritesDropUnknownNamesAndRepeats) {
    // The first appearance fixes the order, so timer stays ahead of media. An empty list is a
    // valid choice of no favourites and must not bring the defaults back. The parentheses in
    // json("media") matter: braces would build a list with one entry.
    const struct {
        json stored;
        std::vector<CornerApp> read;
    } cases[] = {
        {json{"timer", "timer", "radio", "media"}, {timer, media}},
        {json::array(), {}},
        {json{3, "agents", nullptr}, {agents}},
        {json("media"), {media, agents, aiUsage}},  // not a list: as if missing
    };
    for (const auto& c : cases) {
        InMemoryKeyValueStore store;
        store.setValue(Keys::favoriteApps, c.stored);
        EXPECT_EQ(Preferences(store).favoriteApps().order(), c.read) << c.stored.dump();
    }
}

TEST(PreferencesTest, ShortcutReading) {
    // An empty optional is a result of its own: the stored text null means no shortcut, while a
    // missing or unreadable record gives the standard one. Modifiers 9 is 8 + 1 and does not
    // contain the Shift bit 4; it is accepted, and the key keeps its capital letter.
    const struct {
        const char* text;
        std::optional<AppSwitchShortcut> read;
    } cases[] = {
        {"null", std::nullopt},
        {"{{garbage", AppSwitchShortcut::standard()},
        {R"({"key":"k","modifiers":4})", AppSwitchShortcut::standard()},  // Shift alone is not enough
        {R"({"key":"k"})", AppSwitchShortcut::standard()},
        {R"({"key":"K","modifiers":9})", AppSwitchShortcut::stored("K", AppSwitchShortcut::Modifiers{9})},
    };
    for (const auto& c : cases) {
        InMemoryKeyValueStore store;
        storeRecord(store, Keys::appSwitchShortcut, c.text);
        EXPECT_EQ(Preferences(store).appSwitchShortcut(), c.read) << c.text;
        // Reading never rewrites what is stored.
        EXPECT_EQ(store.value(Keys::appSwitchShortcut), json(c.text)) << c.text;
    }
}

TEST(PreferencesTest, RecordsFallBackWhenUnreadableAndSelectionIsNormalised) {
    InMemoryKeyValueStore garbage;
    // The same well-formed but foreign object goes under five keys, so what is tested is the
    // missing fields, not a parse error.
    for (const char* key : {Keys::smartFocus, Keys::calendar, Keys::systemStats, Keys::appSwitchScroll, Keys::apps}) {
        storeRecord(garbage, key, "{\"not\": \"this record\"}");
    }
    garbage.setValue(Keys::calendar, 42);  // not even JSON text
    const Preferences fallback(garbage);
    EXPECT_EQ(fallback.smartFocus(), SmartFocusSettings{});
    EXPECT_EQ(fallback.calendar(), CalendarSettings{});
    EXPECT_EQ(fallback.systemStats(), SystemStatsSettings{});  // an object without fields reads leniently
    EXPECT_EQ(fallback.appSwitchScroll(), AppSwitchScrollSettings::standard());
    EXPECT_EQ(fallback.apps(), CornerApps::standard());

    InMemoryKeyValueStore stored;
    // The selected app, media, is not among the enabled ones, so the selection has to move. It
    // lands on agents, although timer comes first in the stored list.
    storeRecord(stored, Keys::apps, R"({"enabled":["timer","agents"],"selected":"media"})");
    // A string where the list of metrics belongs; the settings read as the defaults.
    storeRecord(stored, Keys::systemStats, R"({"metrics":"cpu"})");
    storeRecord(stored, Keys::appSwitchScroll, R"({"apps":"command","favorites":"shift"})");
    storeRecord(stored, Keys::smartFocus,
                R"({"enabled":true,"modes":{"media":"indicator"},"peekTimerWarning":false,"excludedMediaSources":[]})");
    storeRecord(stored, Keys::calendar,
                R"({"calendarIDs":["a"],"lookAhead":1,"showAllDay":false,"smartMeetingLinks":false})");
    const Preferences preferences(stored);
    EXPECT_EQ(preferences.apps().enabled, (std::set{agents, timer}));
    EXPECT_EQ(preferences.apps().selected, agents);
    EXPECT_EQ(preferences.systemStats(), SystemStatsSettings{});
    EXPECT_EQ(preferences.appSwitchScroll(), AppSwitchScrollSettings(AppSwitchScrollSettings::Modifier::command,
                                                                     AppSwitchScrollSettings::Modifier::shift));
    EXPECT_TRUE(preferences.smartFocus().enabled);
    // The mode stored for media is not taken over and reads as off, yet the rest of the record
    // still counts, as the enabled switch shows.
    EXPECT_EQ(preferences.smartFocus().mode(media), SmartFocusMode::off);
    // The stored look-ahead is a number of days: 1 reads as today, and 7 is what a week is written
    // as.
    EXPECT_EQ(preferences.calendar(), (CalendarSettings{{"a"}, CalendarLookAhead::today, false, false}));
}

// Every value set here differs from its default, so a setter that stored nothing, or a reader that
// ignored its key, could not pass. A new setting needs a call here and a row in one of the two
// tables.
TEST(PreferencesTest, EverySetterWritesItsKeyAtOnceExactlyAsSet) {
    InMemoryKeyValueStore store;
    Preferences preferences(store);
    preferences.setCorner(PlayerCorner::left);
    preferences.setCornerShape(CornerShapeStyle::rounded);
    preferences.setAppearance(AppearanceMode::light);
    preferences.setArtworkTint(false);
    preferences.setHideWhenPaused(true);
    preferences.setShowPlayer(false);
    // Outside the range on purpose, like the opacity of 0.05 below: the store must hold 80, and
    // the clamp to 64 appears only on the next launch.
    preferences.setInset(80);
    // Larger than 2147483647, so the number would be damaged if it passed through a signed 32-bit
    // integer on the way.
    preferences.setDisplayID(3141592653LL);
    preferences.setIdleOpacity(0.05);
    preferences.setMinimizeWhenIdle(true);
    preferences.setExperimentalAppSwipe(true);
    preferences.setCornerExpandedFraction(0.5);
    preferences.setFourFingerDoubleTap(false);
    preferences.setFavoriteApps(FavoriteApps({calendar, media}));
    // Stored as the text null, not by removing the key; a missing key would bring the standard
    // shortcut back at the next launch.
    preferences.setAppSwitchShortcut(std::nullopt);
    // Each lambda changes one part, but the whole record is written. The expected JSON below
    // therefore also lists fields that no lambda touched, such as the interval of 2.
    preferences.updateApps([](CornerApps& apps) { apps.setEnabled(timer, true); });
    preferences.updateSystemStats([](SystemStatsSettings& stats) { stats.setVisible(SystemMetric::cpu, false); });
    preferences.updateCalendar([](CalendarSettings& settings) { settings.calendarIDs.insert("work"); });
    preferences.updateSmartFocus([](SmartFocusSettings& settings) { settings.enabled = true; });
    preferences.updateAppSwitchScroll([](AppSwitchScrollSettings& scroll) {
        scroll.set(AppSwitchScrollSettings::Modifier::option, AppSwitchScrollSettings::Target::apps);
    });

    const std::pair<const char*, json> plain[] = {
        {Keys::corner, "left"},
        {Keys::cornerShape, "rounded"},
        {Keys::appearance, "light"},
        {Keys::artworkTint, false},
        {Keys::hideWhenPaused, true},
        {Keys::showPlayer, false},
        {Keys::inset, 80},
        {Keys::displayID, 3141592653LL},
        {Keys::idleOpacity, 0.05},
        {Keys::minimizeWhenIdle, true},
        {Keys::experimentalAppSwipe, true},
        {Keys::cornerExpandedFraction, 0.5},
        {Keys::fourFingerDoubleTap, false},
        {Keys::favoriteApps, json{"calendar", "media"}},
    };
    // A key that was never written yields an empty optional, which is not equal to false, so the
    // switches set to false are really tested.
    for (const auto& [key, value] : plain) EXPECT_EQ(store.value(key), value) << key;

    // Both sides are compared as parsed JSON: the order of fields within an object does not
    // matter, but the order inside a list does.
    const std::pair<const char*, json> records[] = {
        {Keys::appSwitchShortcut, nullptr},
        {Keys::apps, json::parse(R"({"enabled":["media","pomodoro","timer"],"selected":"media"})")},
        {Keys::systemStats, json::parse(R"({"metrics":["memory","disk","network"],"interval":2})")},
        {Keys::calendar,
         json::parse(R"({"calendarIDs":["work"],"lookAhead":7,"showAllDay":true,"smartMeetingLinks":true})")},
        {Keys::smartFocus,
         json::parse(R"({"enabled":true,"modes":{},"peekTimerWarning":false,"excludedMediaSources":[]})")},
        {Keys::appSwitchScroll, json::parse(R"({"apps":"option","favorites":"control"})")},
    };
    for (const auto& [key, value] : records) EXPECT_EQ(store.recordValue(key), value) << key;

    // The next launch reads everything back, with the clamps applied.
    const Preferences next(store);
    EXPECT_EQ(next.inset(), 64);
    EXPECT_EQ(next.idleOpacity(), 0.2);
    EXPECT_EQ(next.appSwitchShortcut(), std::nullopt);
    EXPECT_EQ(next.corner(), PlayerCorner::left);
    EXPECT_EQ(next.cornerShape(), CornerShapeStyle::rounded);
    EXPECT_EQ(next.appearance(), AppearanceMode::light);
    EXPECT_EQ(next.displayID(), 3141592653LL);
    EXPECT_EQ(next.cornerExpandedFraction(), 0.5);
    // From here the compound settings are compared with the object that wrote them, which tests
    // the full round trip through JSON.
    EXPECT_EQ(next.favoriteApps(), preferences.favoriteApps());
    EXPECT_EQ(next.apps(), preferences.apps());
    EXPECT_EQ(next.systemStats(), preferences.systemStats());
    EXPECT_EQ(next.calendar(), preferences.calendar());
    EXPECT_EQ(next.smartFocus(), preferences.smartFocus());
    EXPECT_EQ(next.appSwitchScroll(), preferences.appSwitchScroll());
    EXPECT_FALSE(next.showPlayer());
    EXPECT_FALSE(next.fourFingerDoubleTap());
}

TEST(PreferencesTest, OneSignalPerPropertyOnlyForRealChanges) {
    InMemoryKeyValueStore store;
    Preferences preferences(store);
    // The spies must be connected before the first change, since they record only signals sent
    // after that.
    QSignalSpy inset(&preferences, &Preferences::insetChanged);
    QSignalSpy apps(&preferences, &Preferences::appsChanged);
    QSignalSpy corner(&preferences, &Preferences::cornerChanged);
    QSignalSpy any(&preferences, &Preferences::changed);

    preferences.setInset(12);
    preferences.setInset(12);
    // Pomodoro is enabled by default, so selecting it is a real change and accounts for the single
    // appsChanged.
    preferences.updateApps([](CornerApps& value) { value.select(pomodoro); });
    preferences.updateApps([](CornerApps& value) { value.select(timer); });  // disabled: no change
    // An assertion that stops the test, because at(0) on the next line needs at least one recorded
    // signal.
    ASSERT_EQ(inset.count(), 1);
    EXPECT_EQ(inset.at(0).at(0).toDouble(), 12);
    EXPECT_EQ(apps.count(), 1);
    EXPECT_EQ(corner.count(), 0);
    // The general signal fires once for each real change: one for the inset and one for the apps.
    // The repeated 12 and the refused timer add nothing.
    EXPECT_EQ(any.count(), 2);
    // A setting that did not change is still written, so a stale stored value is replaced.
    store.setValue(Keys::inset, 99);
    preferences.setInset(12);
    EXPECT_EQ(store.value(Keys::inset), json(12));
}

TEST(PreferencesTest, ARecordThatCannotBeEncodedKeepsTheStoredValue) {
    InMemoryKeyValueStore store;
    Preferences preferences(store);
    // Puts a good record in the store first, so there is something that the failed write could
    // destroy.
    preferences.updateSmartFocus([](SmartFocusSettings& settings) { settings.excludedMediaSources = {"ok"}; });
    const auto before = store.value(Keys::smartFocus);
    // Without this check the comparison below would also pass if nothing had been stored either
    // time.
    ASSERT_TRUE(before.has_value());
    // The byte 0xFF never occurs in valid UTF-8, so the JSON library refuses to turn this text
    // into a record.
    preferences.updateSmartFocus(
        [](SmartFocusSettings& settings) { settings.excludedMediaSources = {"bad \xFF text"}; });
    EXPECT_EQ(store.value(Keys::smartFocus), before);
    // The setting in memory does take the new value, so it differs from the store from here on; a
    // new Preferences on this store would read "ok" again.
    EXPECT_EQ(preferences.smartFocus().excludedMediaSources, std::set<std::string>{"bad \xFF text"});
}
