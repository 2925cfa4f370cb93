/*
 * Checks the functions that turn a playback snapshot into the card's wording and into the state of
 * its buttons, without creating a widget. Times are computed against the fixed clock of the
 * fixtures, so the expected texts are exact. Much of the weight lies on fallbacks: missing, empty
 * or unusable values must still give a sensible text or a disabled control.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "media/media_card_texts.h"
#include "media_card_fixtures.h"

using namespace perchlight;
using perchlight::testing::cardNow;
using perchlight::testing::seekableSong;

TEST(MediaTimeTextTest, FormatsMinutesAndHours) {
    // Fractions are cut off, not rounded: 59.9 stays "0:59". Hours appear from 3600 seconds on,
    // and minutes are then padded: 3725 is 1 hour, 2 minutes and 5 seconds. Huge values stop at
    // "999:59:59", but infinity, like NaN and negative values, gives "0:00".
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0, "0:00"},       {59.9, "0:59"}, {60, "1:00"},        {3599.99, "59:59"},     {3600, "1:00:00"},
        {3725, "1:02:05"}, {-12, "0:00"},  {1e12, "999:59:59"}, {std::nan(""), "0:00"}, {INFINITY, "0:00"},
    };
    for (const auto& c : cases) EXPECT_EQ(mediaTimeText(c.seconds), c.text) << c.seconds;
}

TEST(MediaTimeTextTest, TheLabelReadsLiveWithoutADurationAndFollowsTheScrub) {
    PlaybackSnapshot song = seekableSong();
    EXPECT_EQ(playerCardTimeText(song, std::nullopt, cardNow()), "0:50");
    // The song plays at rate 1, so 10 seconds after the report of 50 the label reads 60 seconds.
    EXPECT_EQ(playerCardTimeText(song, std::nullopt, cardNow().adding(10)), "1:00");
    // A scrub position replaces the clock's: 125.4 is cut to 125 seconds, or 2:05.
    EXPECT_EQ(playerCardTimeText(song, 125.4, cardNow()), "2:05");

    for (const std::optional<double> duration : {std::optional<double>{}, std::optional<double>{0.0},
                                                 std::optional<double>{-5.0}, std::optional<double>{NAN}}) {
        song.durationMicros = duration;
        // A missing, zero, negative or NaN duration wins even over a scrub position, here 30.
        EXPECT_EQ(playerCardTimeText(song, 30, cardNow()), "LIVE");
    }
}

TEST(PlayerCardTextsTest, BadgeSourceTitleAndSubtitle) {
    // The index counts from 0, the text from 1.
    EXPECT_EQ(playerBadgeText(1, 3), "2/3");
    EXPECT_EQ(playerBadgeAccessibilityLabel(9, 12), "Player 10 of 12. Next player");

    // Only the exact name "Google Chrome" is shortened; the Beta name below is put in capitals
    // whole.
    EXPECT_EQ(playerSourceLabel("Google Chrome"), "CHROME");
    EXPECT_EQ(playerSourceLabel("Spotify"), "SPOTIFY");
    EXPECT_EQ(playerSourceLabel("Google Chrome Beta"), "GOOGLE CHROME BETA");
    // Capitals must work beyond ASCII: é becomes É.
    EXPECT_EQ(playerSourceLabel("Lecteur vidéo"), "LECTEUR VIDÉO");
    EXPECT_EQ(openSourceText("Spotify"), "Open Spotify");

    PlaybackSnapshot song = seekableSong();
    EXPECT_EQ(playerTitleText(song), "Harbour Lights");
    EXPECT_EQ(playerTitleHelp(song, "Spotify"), "Harbour Lights \u2014 Open Spotify");
    EXPECT_EQ(playerSubtitleText(song, "Spotify"), "The Quiet Hours");
    EXPECT_EQ(playerSubtitleHelp(song), "The Quiet Hours \u00b7 Low Tide");

    // An empty title and a missing one, tested further down, lead to the same placeholder. Without
    // an artist the subtitle shows the source, while its help text keeps only the album.
    song.title = "";
    song.artist.reset();
    EXPECT_EQ(playerTitleText(song), "Untitled audio");
    EXPECT_EQ(playerTitleHelp(song, "VLC"), "Untitled audio \u2014 Open VLC");
    EXPECT_EQ(playerSubtitleText(song, "VLC"), "VLC");
    EXPECT_EQ(playerSubtitleHelp(song), "Low Tide");
    song.title.reset();
    song.album = "";
    EXPECT_EQ(playerTitleText(song), "Untitled audio");
    // With neither artist nor album the help is empty; it does not fall back to the source.
    EXPECT_EQ(playerSubtitleHelp(song), "");

    EXPECT_EQ(commandErrorAccessibilityLabel("Spotify isn\u2019t running."),
              "Spotify isn\u2019t running. Open player settings.");
}

TEST(PlayerCardControlsTest, StateTable) {
    const PlaybackSnapshot playing = seekableSong(true);
    const PlayerCardControls normal = playerCardControls(playing, false);
    EXPECT_TRUE(normal.playing);
    EXPECT_TRUE(normal.previousEnabled && normal.playPauseEnabled && normal.nextEnabled && normal.progressEnabled);
    EXPECT_EQ(normal.playPauseHelp, "Pause");
    EXPECT_EQ(normal.playPauseLabel, "Pause");
    // The interval is 1 while playing and 60 when paused, since a paused position does not move.
    EXPECT_EQ(normal.timelineInterval, 1);

    const PlayerCardControls paused = playerCardControls(seekableSong(false), false);
    EXPECT_EQ(paused.playPauseHelp, "Play");
    EXPECT_EQ(paused.playPauseLabel, "Play");
    EXPECT_EQ(paused.timelineInterval, 60);

    // A command under way disables every transport button and the line.
    const PlayerCardControls busy = playerCardControls(playing, true);
    // Joined with "or", so one control left enabled is enough to fail.
    EXPECT_FALSE(busy.previousEnabled || busy.playPauseEnabled || busy.nextEnabled || busy.progressEnabled);
    // The wording still follows the playing state while a command runs.
    EXPECT_EQ(busy.playPauseHelp, "Pause");

    // Skipping prohibited: previous and next only.
    PlaybackSnapshot noSkip = playing;
    noSkip.prohibitsSkip = true;
    const PlayerCardControls skipless = playerCardControls(noSkip, false);
    EXPECT_FALSE(skipless.previousEnabled || skipless.nextEnabled);
    EXPECT_TRUE(skipless.playPauseEnabled);

    // Without a valid process the player cannot be controlled from here.
    for (const std::optional<std::int64_t> pid :
         {std::optional<std::int64_t>{}, std::optional<std::int64_t>{0}, std::optional<std::int64_t>{-3},
          std::optional<std::int64_t>{2'147'483'648}}) {
        // The values tried are no process, zero, a negative number and 2147483648, one more than a
        // signed 32-bit number can hold.
        PlaybackSnapshot orphan = playing;
        orphan.processIdentifier = pid;
        const PlayerCardControls none = playerCardControls(orphan, false);
        EXPECT_FALSE(none.previousEnabled || none.playPauseEnabled || none.nextEnabled);
        EXPECT_EQ(none.playPauseHelp, "Open this player to use its controls");
        // The help explains what to do, but the label still names the button's action.
        EXPECT_EQ(none.playPauseLabel, "Pause");
        // The line does not depend on the process, unlike the three buttons.
        EXPECT_TRUE(none.progressEnabled);
    }

    // Music is controlled through its own application, even without canControl.
    PlaybackSnapshot music = playing;
    music.bundleIdentifier = "com.apple.Music";
    music.canControl = false;
    EXPECT_TRUE(playerCardControls(music, false).playPauseEnabled);
    PlaybackSnapshot uncontrolled = playing;
    // The counterpart to the case above: with another bundle identifier, a false canControl does
    // disable the button.
    uncontrolled.canControl = false;
    EXPECT_FALSE(playerCardControls(uncontrolled, false).playPauseEnabled);
}
