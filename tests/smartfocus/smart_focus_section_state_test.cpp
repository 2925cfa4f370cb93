/*
 * These tests check two functions that turn smart focus settings and playback snapshots into what
 * the settings section shows: the list of media sources with their switches, and the state of the
 * whole section. The first test runs a table of cases through smartFocusMediaSources; the second
 * calls smartFocusSectionState with the feature off, then on. Both compare whole values, so order
 * counts as well as content.
 */
#include <gtest/gtest.h>

#include "smartfocus/smart_focus_section_state.h"

using namespace perchlight;

namespace {

// Sets the four fields these tests give and leaves the rest of the snapshot at its defaults. A
// nullopt stands for a player that did not report that field.
PlaybackSnapshot mediaSource(std::int64_t pid, std::optional<std::string> bundle, std::optional<std::string> parent,
                             std::optional<std::string> sourceName) {
    PlaybackSnapshot p;
    p.processIdentifier = pid;
    p.bundleIdentifier = std::move(bundle);
    p.parentApplicationBundleIdentifier = std::move(parent);
    p.sourceName = std::move(sourceName);
    return p;
}

SmartFocusSettings on(std::set<std::string> excluded = {}) {
    SmartFocusSettings settings;
    settings.enabled = true;
    settings.excludedMediaSources = std::move(excluded);
    return settings;
}

using Sources = std::vector<SmartFocusMediaSource>;

}  // namespace

namespace perchlight {
// Has to sit in the namespace of SmartFocusMediaSource, because GoogleTest finds PrintTo by
// argument-dependent lookup. In the unnamed namespace above it would not be found, and a failed
// comparison would not print in this form.
void PrintTo(const SmartFocusMediaSource& source, std::ostream* out) {
    *out << source.id << " \"" << source.name << "\" " << (source.included ? "on" : "off");
}
}  // namespace perchlight

TEST(SmartFocusMediaSources, OneSwitchPerApplicationAndExcludedSourcesStayListed) {
    struct Case {
        const char* name;
        std::vector<PlaybackSnapshot> players;
        SmartFocusSettings settings;
        Sources expected;
    };
    // The last case traces the sort: "Amberol", "Spotify", "vlc" begin with bytes 0x41, 0x53 and
    // 0x76. Spotify is excluded but still playing, so it keeps its name and its place, with the
    // switch off.
    const Case cases[] = {
        {"nothing playing, nothing excluded", {}, on(), {}},
        {"two players of one application give one source, named by the later",
         {mediaSource(1, "org.example.Tab", "org.chromium.Chromium", "Chromium"),
          mediaSource(2, "org.example.Other", "org.chromium.Chromium", "Chromium Browser")},
         on(),
         {{"org.chromium.Chromium", "Chromium Browser", true}}},
        {"without a parent the player's own application; without a name its identifier",
         {mediaSource(1, "org.mpris.mpv", std::nullopt, std::nullopt)},
         on(),
         {{"org.mpris.mpv", "org.mpris.mpv", true}}},
        {"a player with neither identifier is skipped",
         {mediaSource(1, std::nullopt, std::nullopt, "Nameless")},
         on(),
         {}},
        {"an excluded source that is gone stays, under its identifier",
         {mediaSource(1, "org.mpris.mpv", std::nullopt, "mpv")},
         on({"org.gnome.Lollypop"}),
         {{"org.mpris.mpv", "mpv", true}, {"org.gnome.Lollypop", "org.gnome.Lollypop", false}}},
        {"sorted by name in plain byte order (capitals first)",
         {mediaSource(1, "a.one", std::nullopt, "vlc"), mediaSource(2, "b.two", std::nullopt, "Spotify"),
          mediaSource(3, "c.three", std::nullopt, "Amberol")},
         on({"b.two"}),
         {{"c.three", "Amberol", true}, {"b.two", "Spotify", false}, {"a.one", "vlc", true}}},
    };
    for (const Case& c : cases) EXPECT_EQ(smartFocusMediaSources(c.players, c.settings), c.expected) << c.name;
}

TEST(SmartFocusSectionState, ShowsOnlyTheSwitchWhileOffAndGreysOutDisabledCards) {
    // The peek warning, a held app, a set of apps and a player are all supplied, so the empty
    // results below come from the feature being off and not from missing input.
    SmartFocusSettings off;
    off.peekTimerWarning = true;
    off.heldApp = CornerApp::timer;
    const SmartFocusSectionState hidden =
        smartFocusSectionState(off, {CornerApp::media}, {mediaSource(1, "x", {}, {})});
    EXPECT_FALSE(hidden.enabled);
    EXPECT_TRUE(hidden.cards.empty());
    EXPECT_FALSE(hidden.heldApp);
    EXPECT_TRUE(hidden.mediaSources.empty());

    SmartFocusSettings settings = on();
    settings.setMode(CornerApp::agents, SmartFocusMode::off);
    settings.heldApp = CornerApp::calendar;
    const SmartFocusSectionState shown =
        smartFocusSectionState(settings, {CornerApp::media, CornerApp::timer, CornerApp::aiUsage}, {});
    using Row = SmartFocusSectionState::CardRow;
    // The last field follows the set passed in: media and timer are in it and give true. The
    // aiUsage entry gets no row, and agents keeps its row though its mode is off.
    EXPECT_EQ(shown.cards, (std::vector<Row>{{CornerApp::media, SmartFocusMode::peek, true},
                                             {CornerApp::agents, SmartFocusMode::off, false},
                                             {CornerApp::timer, SmartFocusMode::peek, true},
                                             {CornerApp::pomodoro, SmartFocusMode::peek, false},
                                             {CornerApp::calendar, SmartFocusMode::peek, false},
                                             {CornerApp::reminders, SmartFocusMode::peek, false}}));
    // The held app is reported even though calendar is not in the set and its row is false.
    EXPECT_EQ(shown.heldApp, CornerApp::calendar);
    EXPECT_EQ(smartFocusHeldText(CornerApp::calendar), "Staying on Calendar");
}
