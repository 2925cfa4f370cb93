/*
 * Checks a snapshot of what a media player reports and the answers derived from it: whether there
 * is media, where playback stands at a given moment, which player it is, how it can be controlled
 * and whether it can seek. Fields are optional, and the tests cover absent values as well as zero,
 * NaN and infinite ones. Stored times are in microseconds, while positions, durations and seek
 * targets come out in seconds. Snapshots are built against one fixed `now`, so no result depends
 * on the clock.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/playback_snapshot.h"

using namespace perchlight;

namespace {

const Date now = Date::fromUnix(1'700'000'000);
// Also used below as a duration and as a seek offset, not only as a rate.
constexpr double notANumberRate = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// Takes the age of the report instead of its timestamp: 2.5 means reported 2.5 seconds before
// `now`, a negative age lies in the future, and none leaves the timestamp unset.
PlaybackSnapshot timed(std::optional<double> elapsedMicros, std::optional<double> secondsBeforeNow,
                       std::optional<bool> playing, std::optional<double> rate, std::optional<double> durationMicros) {
    PlaybackSnapshot s;
    s.elapsedTimeMicros = elapsedMicros;
    if (secondsBeforeNow) s.timestampEpochMicros = (now.unixSeconds() - *secondsBeforeNow) * 1e6;
    s.playing = playing;
    s.playbackRate = rate;
    s.durationMicros = durationMicros;
    return s;
}

PlaybackSnapshot player(std::int64_t pid, std::string bundle) {
    PlaybackSnapshot s;
    s.processIdentifier = pid;
    s.bundleIdentifier = std::move(bundle);
    return s;
}

// Meets every condition for seeking, so a test can take away one at a time. It is paused, which
// holds the position at 4 seconds of 200.
PlaybackSnapshot seekable(std::string bundle) {
    auto s = player(812, std::move(bundle));
    s.canControl = true;
    s.supportsSeeking = true;
    s.durationMicros = 200e6;
    s.elapsedTimeMicros = 4e6;
    s.timestampEpochMicros = now.unixSeconds() * 1e6;
    s.playing = false;
    return s;
}

}  // namespace

TEST(PlaybackSnapshotTest, HasMediaNeedsAProcessOrAVisibleTitle) {
    PlaybackSnapshot blank;
    blank.title = "   ";
    EXPECT_FALSE(blank.hasMedia());
    blank.title = "\u3000\n\u00A0\t";  // Unicode spaces and line breaks only
    EXPECT_FALSE(blank.hasMedia());
    // The title is still blank here; the process alone is enough.
    blank.processIdentifier = 77;
    EXPECT_TRUE(blank.hasMedia());

    PlaybackSnapshot titled;
    titled.title = "  Song ";
    EXPECT_TRUE(titled.hasMedia());
    EXPECT_FALSE(PlaybackSnapshot{}.hasMedia());
}

TEST(PlaybackSnapshotTest, PositionExtrapolatesWhilePlayingAndStaysInBounds) {
    struct Case {
        const char* name;
        PlaybackSnapshot snapshot;
        double expected;
    };
    // While playing, the position is elapsed + age × rate: 30 + 2.5 × 2 = 35 at double rate. An
    // absent rate counts as 1; a negative or NaN rate, or a timestamp in the future, adds nothing.
    // An absent playing flag counts as not playing. The result is cut at a duration above zero, so
    // 199 + 10 gives 200, but without one 500 + 10 stays 510.
    const Case cases[] = {
        {"playing, rate absent", timed(30e6, 2.5, true, std::nullopt, 200e6), 32.5},
        {"playing absent", timed(30e6, 2.5, std::nullopt, std::nullopt, 200e6), 30},
        {"negative rate", timed(30e6, 2.5, true, -1, 200e6), 30},
        {"double rate", timed(30e6, 2.5, true, 2, 200e6), 35},
        {"NaN rate", timed(30e6, 2.5, true, notANumberRate, 200e6), 30},
        {"timestamp in the future", timed(30e6, -5, true, 1, 200e6), 30},
        {"bounded by duration", timed(199e6, 10, true, 1, 200e6), 200},
        {"no duration: unbounded", timed(500e6, 10, true, 1, std::nullopt), 510},
        {"zero duration: unbounded", timed(500e6, 0, true, 1, 0), 500},
        {"elapsed absent still advances", timed(std::nullopt, 3, true, std::nullopt, 200e6), 3},
        {"negative elapsed counts as 0", timed(-9e6, 0, true, 1, 200e6), 0},
        {"infinite elapsed counts as absent", timed(infinity, 1, true, 1, 200e6), 1},
        {"infinite timestamp: no extrapolation",
         [] {
             // The timestamp is set by hand because the builder subtracts an age from `now`, and
             // an infinite age would give minus infinity instead.
             auto s = timed(10e6, std::nullopt, true, 1, 200e6);
             s.timestampEpochMicros = infinity;
             return s;
         }(),
         10},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(c.snapshot.position(now), c.expected) << c.name;
}

TEST(PlaybackSnapshotTest, DurationAndProgress) {
    EXPECT_EQ(timed(0, 0, false, 0, 200e6).duration(), 200);
    // A duration of zero, below zero or NaN reads as unknown, so callers never divide by it.
    EXPECT_EQ(timed(0, 0, false, 0, 0).duration(), std::nullopt);
    EXPECT_EQ(timed(0, 0, false, 0, -3).duration(), std::nullopt);
    EXPECT_EQ(timed(0, 0, false, 0, notANumberRate).duration(), std::nullopt);
    EXPECT_DOUBLE_EQ(timed(50e6, 0, false, 0, 200e6).progress(now), 0.25);
    // Without a duration, progress is 0 rather than absent.
    EXPECT_DOUBLE_EQ(timed(50e6, 0, false, 0, std::nullopt).progress(now), 0);
    // 500 seconds into a track of 200 counts as its end, not as 2.5.
    EXPECT_DOUBLE_EQ(timed(500e6, 0, false, 0, 200e6).progress(now), 1);
}

TEST(PlaybackSnapshotTest, PlayerIdentityAndControlRoutes) {
    struct Case {
        PlaybackSnapshot snapshot;
        std::optional<std::string> playerID;
        PlayerControlRoute route;
    };
    // Takes its own copy and accepts none, so the same player can be tried with the flag true,
    // false or absent.
    auto withControl = [](PlaybackSnapshot s, std::optional<bool> canControl) {
        s.canControl = canControl;
        return s;
    };
    PlaybackSnapshot noBundle;
    noBundle.processIdentifier = 5;
    // The bundle picks the route first: Spotify keeps its application route even with `canControl`
    // false, while other players need the flag set to true for the system route. A process of 0 or
    // below, or a missing or empty bundle, means no player id and no route. 2147483648 is one past
    // the largest signed 32-bit number: such a player keeps its id but cannot be controlled, while
    // 2147483647 still can.
    const Case cases[] = {
        {player(812, "com.apple.Music"), "812:com.apple.Music",
         PlayerControlRoute::application(ScriptablePlayer::music)},
        {withControl(player(9, "com.spotify.client"), false), "9:com.spotify.client",
         PlayerControlRoute::application(ScriptablePlayer::spotify)},
        {withControl(player(40, "firefox"), true), "40:firefox", PlayerControlRoute::system()},
        {withControl(player(40, "firefox"), false), "40:firefox", PlayerControlRoute::unavailable()},
        {player(40, "firefox"), "40:firefox", PlayerControlRoute::unavailable()},
        {player(0, "com.apple.Music"), std::nullopt, PlayerControlRoute::unavailable()},
        {player(-1, "com.apple.Music"), std::nullopt, PlayerControlRoute::unavailable()},
        {player(2147483648LL, "com.apple.Music"), "2147483648:com.apple.Music", PlayerControlRoute::unavailable()},
        {withControl(player(2147483647LL, "vlc"), true), "2147483647:vlc", PlayerControlRoute::system()},
        {player(12, ""), std::nullopt, PlayerControlRoute::unavailable()},
        {noBundle, std::nullopt, PlayerControlRoute::unavailable()},
        // Case counts: this is not Music.
        {player(12, "com.apple.music"), "12:com.apple.music", PlayerControlRoute::unavailable()},
    };
    for (const auto& c : cases) {
        const auto label =
            c.snapshot.bundleIdentifier.value_or("?") + " " + std::to_string(c.snapshot.processIdentifier.value_or(0));
        EXPECT_EQ(c.snapshot.playerID(), c.playerID) << label;
        EXPECT_EQ(c.snapshot.controlRoute(), c.route) << label;
        // This must agree with the route in every case, or controls would be offered that lead
        // nowhere.
        EXPECT_EQ(c.snapshot.controlsAvailable(), c.route.kind != PlayerControlRoute::Kind::unavailable) << label;
    }
}

TEST(PlaybackSnapshotTest, SeekingAvailability) {
    // Both flags are taken away to show that the application route does not depend on them for
    // seeking.
    auto music = seekable("com.apple.Music");
    music.canControl = false;
    music.supportsSeeking.reset();
    EXPECT_TRUE(music.seekingAvailable()) << "Music needs neither flag";

    auto web = seekable("firefox");
    EXPECT_TRUE(web.seekingAvailable());
    web.supportsSeeking.reset();
    EXPECT_FALSE(web.seekingAvailable()) << "a system player must report seeking";
    // Losing the seeking flag does not touch the route, so other commands remain possible.
    EXPECT_EQ(web.controlRoute(), PlayerControlRoute::system());

    // Each check below starts from a fresh seekable player, so that one change alone explains its
    // result.
    auto live = seekable("firefox");
    live.isLive = true;
    EXPECT_FALSE(live.seekingAvailable());
    auto noElapsed = seekable("firefox");
    noElapsed.elapsedTimeMicros.reset();
    EXPECT_FALSE(noElapsed.seekingAvailable());
    auto noTimestamp = seekable("firefox");
    noTimestamp.timestampEpochMicros.reset();
    EXPECT_TRUE(noTimestamp.seekingAvailable()) << "the timestamp is not required";
    auto noDuration = seekable("firefox");
    // Zero reads as no duration, and without a length there is no range to seek in.
    noDuration.durationMicros = 0;
    EXPECT_FALSE(noDuration.seekingAvailable());
    auto noProcess = seekable("firefox");
    noProcess.processIdentifier = 0;
    EXPECT_FALSE(noProcess.seekingAvailable());
}

TEST(PlaybackSnapshotTest, RelativeSeekTargetsAreClamped) {
    auto item = seekable("firefox");
    // 4 - 10 is below zero and is cut to 0; further down, 195 + 10 is cut to the duration of 200.
    EXPECT_EQ(item.seekPosition(-10, now), 0);
    item.elapsedTimeMicros = 195e6;
    EXPECT_EQ(item.seekPosition(10, now), 200);
    EXPECT_EQ(item.seekPosition(-10, now), 185);
    // An offset that is not finite gives no target at all instead of being cut to one end.
    EXPECT_EQ(item.seekPosition(notANumberRate, now), std::nullopt);
    EXPECT_EQ(item.seekPosition(infinity, now), std::nullopt);
    // A live item has no seek target, even with a duration set.
    item.isLive = true;
    EXPECT_EQ(item.seekPosition(10, now), std::nullopt);
}

TEST(PlaybackSnapshotTest, MatchesTrackComparesIdentityAndTextsOnly) {
    auto a = seekable("firefox");
    a.title = "Song";
    a.album = "Album";
    a.trackIdentifier = "/track/1";
    // The copy then differs only in playing state, position and artwork, which change while a
    // track goes on and must not make it look like another one.
    auto b = a;
    b.playing = true;
    b.elapsedTimeMicros = 99e6;
    b.artworkData = "abc";
    EXPECT_TRUE(a.matchesTrack(b));
    b.album = "Other";
    EXPECT_FALSE(a.matchesTrack(b));
    b = a;
    b.artist = "Someone";  // absent equals only absent
    EXPECT_FALSE(a.matchesTrack(b));
    b = a;
    // The process is part of the player id, so the same title from 813 instead of 812 is another
    // player's track.
    b.processIdentifier = 813;
    EXPECT_FALSE(a.matchesTrack(b));

    PlaybackSnapshot anonymous;
    anonymous.title = "Song";
    EXPECT_FALSE(anonymous.matchesTrack(anonymous)) << "no player id, no match";
}

TEST(PlaybackSnapshotTest, SampleSnapshotFromSeconds) {
    // Seconds go in and microseconds are stored: 12.5 becomes 12.5e6, stamped with `now`.
    const auto sample = PlaybackSnapshot::sample("T", "A", std::nullopt, "com.apple.Music", true, 180.0, 12.5, now);
    EXPECT_EQ(sample.durationMicros, 180e6);
    EXPECT_EQ(sample.elapsedTimeMicros, 12.5e6);
    EXPECT_EQ(sample.timestampEpochMicros, now.unixSeconds() * 1e6);
    EXPECT_EQ(sample.playbackRate, 1);
    // A sample has a bundle but no process, so it has no player id and cannot be controlled, even
    // when the bundle is Music's.
    EXPECT_EQ(sample.playerID(), std::nullopt);
    EXPECT_EQ(sample.controlRoute(), PlayerControlRoute::unavailable());
    const auto paused =
        PlaybackSnapshot::sample("T", std::nullopt, std::nullopt, std::nullopt, false, std::nullopt, 0, now);
    EXPECT_EQ(paused.playbackRate, 0);
    EXPECT_EQ(paused.durationMicros, std::nullopt);
}

TEST(PlaybackSnapshotTest, EqualityTreatsNaNAsUnequal) {
    PlaybackSnapshot a;
    a.durationMicros = 5;
    EXPECT_EQ(a, a);
    PlaybackSnapshot b;
    EXPECT_NE(a, b);
    // NaN differs from itself, so a snapshot holding one is unequal even to itself, and a check
    // for changes by comparison would report one every time.
    a.durationMicros = notANumberRate;
    EXPECT_NE(a, a);
}

TEST(PlaybackSnapshotTest, SmallEnumerations) {
    EXPECT_EQ(mediaCommandFromNumber(2), MediaCommand::togglePlayPause);
    EXPECT_EQ(mediaCommandFromNumber(4), MediaCommand::next);
    EXPECT_EQ(mediaCommandFromNumber(5), MediaCommand::previous);
    // Other numbers give none instead of falling back to a command.
    for (long long other : {0LL, 1LL, 3LL, 6LL, -2LL}) EXPECT_EQ(mediaCommandFromNumber(other), std::nullopt) << other;
    EXPECT_EQ(scriptablePlayerFromBundleIdentifier("com.spotify.client"), ScriptablePlayer::spotify);
    EXPECT_EQ(scriptablePlayerFromBundleIdentifier("com.apple.music"), std::nullopt);
    EXPECT_EQ(scriptablePlayerName(ScriptablePlayer::music), "Music");
}

TEST(PlaybackSnapshotTest, JsonWritesPresentFieldsInOrderAndReadsStrictly) {
    PlaybackSnapshot s;
    s.title = "T";
    s.processIdentifier = 812;
    s.playing = true;
    s.durationMicros = 1.5;
    s.canControl = false;
    // Absent fields are left out, not written as null, while false is written. The keys come out
    // in alphabetical order.
    EXPECT_EQ(nlohmann::json(s).dump(),
              R"({"canControl":false,"durationMicros":1.5,"playing":true,"processIdentifier":812,"title":"T"})");
    EXPECT_EQ(nlohmann::json(s).get<PlaybackSnapshot>(), s);

    // Null reads as absent, unknown keys are passed over, and 7.0 is accepted because it is a
    // whole number.
    const auto read = nlohmann::json::parse(R"({"title":null,"artist":"A","unknownKey":[1],"processIdentifier":7.0})")
                          .get<PlaybackSnapshot>();
    EXPECT_EQ(read.title, std::nullopt);
    EXPECT_EQ(read.artist, "A");
    EXPECT_EQ(read.processIdentifier, 7);

    // One bad field fails the whole read instead of being dropped. 7.5 is not whole, and 1e30 and
    // 18446744073709551615, which is 2^64 - 1, do not fit a signed 64-bit process number.
    for (const char* bad : {R"({"title":5})", R"({"processIdentifier":7.5})", R"({"processIdentifier":"7"})",
                            R"({"playing":1})", R"({"durationMicros":"1"})", R"({"processIdentifier":1e30})",
                            R"({"processIdentifier":18446744073709551615})", R"([])"}) {
        EXPECT_THROW(nlohmann::json::parse(bad).get<PlaybackSnapshot>(), nlohmann::json::exception) << bad;
    }
}
