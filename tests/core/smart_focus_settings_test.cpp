/*
 * Checks the Smart Focus modes, the rule that picks a card's mode, and the stored JSON form.
 * Reading is strict about the known fields, since each must be present with the right type except
 * the optional heldApp, but it ignores unknown keys. One older mode value is still accepted on
 * reading and is written back in its current form.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/smart_focus_settings.h"

using namespace perchlight;

TEST(SmartFocusModeTest, RawValuesTitlesAndTheOlderIndicatorValue) {
    EXPECT_EQ(allSmartFocusModes[0], SmartFocusMode::off);
    EXPECT_EQ(smartFocusModeTitle(SmartFocusMode::peek), "Peek");
    EXPECT_EQ(smartFocusModeFromString("peek"), SmartFocusMode::peek);
    // The plain lookup does not know "indicator"; only the JSON reader maps it to off. Code that
    // reads stored modes through the lookup would therefore lose this.
    EXPECT_FALSE(smartFocusModeFromString("indicator").has_value());
    EXPECT_EQ(nlohmann::json("indicator").get<SmartFocusMode>(), SmartFocusMode::off);
    try {
        (void)nlohmann::json("loud").get<SmartFocusMode>();
        // Reached only if the read above did not throw.
        FAIL() << "an unknown mode must not read";
    } catch (const nlohmann::json::exception& error) {
        EXPECT_NE(std::string(error.what()).find("Unknown Smart Focus mode: loud"), std::string::npos);
    }
}

TEST(SmartFocusSettingsTest, ModeForACardFollowsSupportAndStoredEntries) {
    SmartFocusSettings settings;
    // Support is looked at before the stored entry: aiUsage and systemStats are stored as peek yet
    // give off, because they are not supported. Calendar is supported and has no entry, so it gets
    // the default, peek.
    settings.modes = {
        {"aiUsage", SmartFocusMode::peek}, {"systemStats", SmartFocusMode::peek}, {"media", SmartFocusMode::off}};
    EXPECT_EQ(settings.mode(CornerApp::aiUsage), SmartFocusMode::off);
    EXPECT_EQ(settings.mode(CornerApp::systemStats), SmartFocusMode::off);
    EXPECT_EQ(settings.mode(CornerApp::media), SmartFocusMode::off);
    EXPECT_EQ(settings.mode(CornerApp::calendar), SmartFocusMode::peek);
    EXPECT_EQ(SmartFocusSettings::supportedApps.front(), CornerApp::media);
    EXPECT_EQ(SmartFocusSettings::supportedApps.back(), CornerApp::reminders);
}

TEST(SmartFocusSettingsTest, RoundTripsWithAndWithoutAHeldApp) {
    SmartFocusSettings settings;
    settings.enabled = true;
    settings.setMode(CornerApp::agents, SmartFocusMode::off);
    settings.heldApp = CornerApp::timer;
    settings.peekTimerWarning = true;
    settings.excludedMediaSources = {"org.mpris.MediaPlayer2.firefox", "spotify"};
    const nlohmann::json json = settings;
    // Compared as JSON values, so the order of keys does not matter.
    EXPECT_EQ(json, nlohmann::json::parse(R"({"enabled":true,"modes":{"agents":"off"},"heldApp":"timer",
        "peekTimerWarning":true,"excludedMediaSources":["org.mpris.MediaPlayer2.firefox","spotify"]})"));
    EXPECT_EQ(nlohmann::json::parse(json.dump()).get<SmartFocusSettings>(), settings);

    const nlohmann::json standard = SmartFocusSettings{};
    // An unset heldApp leaves its key out altogether; it is not written as null.
    EXPECT_FALSE(standard.contains("heldApp"));
    EXPECT_EQ(standard.get<SmartFocusSettings>(), SmartFocusSettings{});
}

TEST(SmartFocusSettingsTest, OlderIndicatorModeIsRewrittenAsOff) {
    const auto read = nlohmann::json::parse(R"({"enabled":true,"modes":{"media":"indicator"},
        "peekTimerWarning":false,"excludedMediaSources":[]})")
                          .get<SmartFocusSettings>();
    EXPECT_TRUE(read.enabled);
    EXPECT_EQ(read.mode(CornerApp::media), SmartFocusMode::off);
    EXPECT_FALSE(read.heldApp.has_value());
    // Writing uses what was read, so "indicator" is gone from storage after one read and save.
    const nlohmann::json written = read;
    EXPECT_EQ(written["modes"]["media"], "off");
    EXPECT_FALSE(written.contains("heldApp"));
}

TEST(SmartFocusSettingsTest, AnyMissingOrMistypedFieldMakesTheRecordUnreadable) {
    // Each record but the last departs from a readable one in a single place, so a failure points
    // at one field. "Media" shows that app names are matched by case, and "loud" that one bad mode
    // spoils the whole record.
    const char* unreadable[] = {
        R"({"enabled":true,"modes":{},"excludedMediaSources":[]})",
        R"({"modes":{},"peekTimerWarning":false,"excludedMediaSources":[]})",
        R"({"enabled":true,"peekTimerWarning":false,"excludedMediaSources":[]})",
        R"({"enabled":true,"modes":{},"peekTimerWarning":false})",
        R"({"enabled":"yes","modes":{},"peekTimerWarning":false,"excludedMediaSources":[]})",
        R"({"enabled":true,"modes":[],"peekTimerWarning":false,"excludedMediaSources":[]})",
        R"({"enabled":true,"modes":{"media":"loud"},"peekTimerWarning":false,"excludedMediaSources":[]})",
        R"({"enabled":true,"modes":{},"heldApp":"Media","peekTimerWarning":false,"excludedMediaSources":[]})",
        R"({"enabled":true,"modes":{},"peekTimerWarning":false,"excludedMediaSources":[3]})",
        R"([])",
    };
    for (const char* text : unreadable) {
        EXPECT_THROW((void)nlohmann::json::parse(text).get<SmartFocusSettings>(), nlohmann::json::exception) << text;
    }
    const auto withExtraKey = nlohmann::json::parse(
        R"({"enabled":false,"modes":{},"peekTimerWarning":false,"excludedMediaSources":[],"future":1})");
    // Besides ignoring "future", this pins the defaults: disabled, no stored modes, no timer
    // warning and no excluded sources.
    EXPECT_EQ(withExtraKey.get<SmartFocusSettings>(), SmartFocusSettings{});
}
