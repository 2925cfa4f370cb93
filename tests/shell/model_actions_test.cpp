/*
 * Drives the media actions of the app model over recording fakes: seeking, browsing players,
 * sending commands, naming and opening the player, and the browser operations. A test builds the
 * model, sets the state of the fake media service, calls the model, and then compares the logged
 * calls and the feedback text. Seeks finish when the test calls the stored completion, so the
 * waiting text and the outcome can be checked apart. Feedback stays on the model between steps, so
 * the order of steps inside a test matters.
 */
#include <gtest/gtest.h>

#include <limits>

#include "model_fakes.h"
#include "shell/linux_app_services.h"

namespace perchlight::testing {
namespace {

using App = CornerApp;

// Media is the selected card and Pomodoro is enabled beside it, so a test can move away from
// media. The media pointer is null until start() has built the model.
struct MediaFixture : ModelFixture {
    FakeMedia* media = nullptr;
    AppModel& start(std::optional<PlaybackSnapshot> snapshot) {
        storeApps({App::media, App::pomodoro}, App::media);
        AppModel& built = build();
        media = factory.media;
        // The snapshot is put in place after the build and without a signal. The model therefore
        // has to ask the service for it at the moment of an action.
        media->current = std::move(snapshot);
        // Keeps the collection in step with the snapshot: one player when there is one, and an
        // empty list otherwise.
        if (media->current) media->collection.players = {*media->current};
        return built;
    }
};

// An empty optional means that no feedback is shown.
std::optional<QString> feedback(const AppModel& model) { return model.gestureFeedback(); }

struct RefusalCase {
    const char* name;
    std::optional<PlaybackSnapshot> snapshot;
    bool pending;
    const char* expected;
};

// Just canControl is switched off. supportsSeeking stays true from snapshotOf, so the refusal text
// must come from the missing control, the process id and the bundle.
PlaybackSnapshot uncontrollable(std::optional<std::int64_t> pid, std::optional<std::string> bundle) {
    PlaybackSnapshot snapshot = snapshotOf("Song", true, pid, std::move(bundle));
    snapshot.canControl = false;
    return snapshot;
}

class SeekRefusalTable : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(SeekRefusalTable, ExplainsWhyTheSeekDidNotStart) {
    const RefusalCase& c = GetParam();
    MediaFixture fixture;
    AppModel& model = fixture.start(c.snapshot);
    // The fake logs the seek but returns false and drops the completion, so the model has to
    // choose its text at once.
    fixture.media->acceptsSeeks = false;
    fixture.media->pending = c.pending;
    model.perform(PlayerGestureAction::seek(10));
    EXPECT_EQ(feedback(model), QString::fromUtf8(c.expected)) << c.name;
}

// A running command outranks the other reasons. Without control, a missing process id asks the
// user to open the player, and so does 1 << 40, which doesn't fit the 32-bit process ids of Linux.
// With a usable id, two particular bundles read as unable to seek, while another player gets the
// hint to open it.
INSTANTIATE_TEST_SUITE_P(
    Texts, SeekRefusalTable,
    ::testing::Values(
        RefusalCase{"a command still runs", snapshotOf("Song", true), true, "Please wait\u2026"},
        RefusalCase{"no snapshot", std::nullopt, false, "Seeking unavailable"},
        RefusalCase{"no process", uncontrollable(std::nullopt, "org.example.Player"), false, "Open player to seek"},
        RefusalCase{"process id out of range", uncontrollable(std::int64_t{1} << 40, "org.example.Player"), false,
                    "Open player to seek"},
        RefusalCase{"Music without seeking", uncontrollable(812, "com.apple.Music"), false, "Seeking unavailable"},
        RefusalCase{"Spotify without seeking", uncontrollable(812, "com.spotify.client"), false, "Seeking unavailable"},
        RefusalCase{"a controllable player without seeking", snapshotOf("Song", true), false, "Seeking unavailable"},
        RefusalCase{"a player that can't be controlled", uncontrollable(812, "org.example.Player"), false,
                    "Open player to seek"}));

TEST(SeekBy, SuccessNamesTheDirectionFailureSaysSo) {
    MediaFixture fixture;
    AppModel& model = fixture.start(snapshotOf("Song", true));
    model.perform(PlayerGestureAction::seek(10));
    // Smart focus is told to keep the shown card when the user acts on it, so that it doesn't
    // switch away.
    EXPECT_TRUE(fixture.log.contains("smartFocus.keepPresentedApp"));
    EXPECT_TRUE(fixture.log.contains("media.seekBy(10)"));
    EXPECT_EQ(feedback(model), QString("Seeking\u2026"));
    // Plays the answer of the service by hand. Until this call the text stays at the waiting one
    // checked above.
    fixture.media->lastCompletion(true);
    EXPECT_EQ(feedback(model), QString("Forward 10 seconds"));

    // An accepted seek replaces lastCompletion, so the completion called next belongs to this seek
    // and not to the first one.
    model.perform(PlayerGestureAction::seek(-10));
    fixture.media->lastCompletion(false);
    EXPECT_EQ(feedback(model), QString("Couldn\u2019t seek"));

    model.perform(PlayerGestureAction::seek(-10));
    fixture.media->lastCompletion(true);
    EXPECT_EQ(feedback(model), QString("Back 10 seconds"));
}

TEST(SeekBy, AnOutcomeAfterTheTrackChangedShowsNothing) {
    MediaFixture fixture;
    AppModel& model = fixture.start(snapshotOf("Song", true));
    model.perform(PlayerGestureAction::seek(10));
    // The track changes before the answer arrives. A success text would now describe a song that
    // is no longer shown, so the old text is left as it was.
    fixture.media->current = snapshotOf("Next song", true);
    fixture.media->lastCompletion(true);
    EXPECT_EQ(feedback(model), QString("Seeking\u2026"));
}

TEST(Gestures, DoNothingWhileScrubbingOrWhenMediaIsNotShown) {
    MediaFixture fixture;
    AppModel& model = fixture.start(snapshotOf("Song", true));
    model.setMediaScrubbing(true);
    // Both kinds of gesture are tried, because the scrubbing check has to cover seeking and
    // browsing alike.
    model.perform(PlayerGestureAction::seek(10));
    model.perform(PlayerGestureAction::browse(1));
    EXPECT_FALSE(fixture.log.contains("media.seekBy(10)"));
    EXPECT_EQ(feedback(model), std::nullopt);

    // Scrubbing is ended first, so the next refusal can come from the changed card alone.
    model.setMediaScrubbing(false);
    model.selectApp(App::pomodoro, true);
    model.perform(PlayerGestureAction::seek(10));
    EXPECT_FALSE(fixture.log.contains("media.seekBy(10)"));
}

TEST(Browse, OnePlayerSaysSoAndKeepsPictureInPicture) {
    MediaFixture fixture;
    AppModel& model = fixture.start(snapshotOf("Song", true));
    model.perform(PlayerGestureAction::browse(1));
    EXPECT_EQ(feedback(model), QString("Only one player"));
    // The same track stays on show, so neither the Picture in Picture state nor the player
    // selection may be touched.
    EXPECT_FALSE(fixture.log.contains("pictureInPicture.reset"));
    EXPECT_FALSE(fixture.log.contains("media.browsePlayers(1)"));
}

TEST(Browse, SeveralPlayersClearTheFeedbackAndBrowse) {
    MediaFixture fixture;
    AppModel& model = fixture.start(snapshotOf("Song", true));
    fixture.media->collection.players.push_back(snapshotOf("Other", false, 900));
    // Gives the model an old text to clear; otherwise the empty feedback below would prove
    // nothing.
    model.showFeedback("Old");
    model.perform(PlayerGestureAction::browse(-1));
    EXPECT_EQ(feedback(model), std::nullopt);
    // The order counts: Picture in Picture is reset for the old player before the selection moves
    // on.
    EXPECT_EQ(fixture.log.only({"pictureInPicture.", "media.browse"}),
              (std::vector<std::string>{"pictureInPicture.reset", "media.browsePlayers(-1)"}));
    // No timed work may remain. A leftover removal of the old text could otherwise wipe a newer
    // one.
    EXPECT_EQ(fixture.scheduler->pending(), 0u);
}

TEST(SeekTo, ClampsToTheDurationAndClearsSeekingOnSuccess) {
    MediaFixture fixture;
    const PlaybackSnapshot song = snapshotOf("Song", true);
    AppModel& model = fixture.start(song);
    // snapshotOf gives the song a length of 200 seconds, so 500 is cut to 200, and the -3 further
    // down is raised to 0.
    model.seekTo(500, song);
    EXPECT_TRUE(fixture.log.contains("media.seekTo(200)"));
    EXPECT_EQ(feedback(model), QString("Seeking\u2026"));
    fixture.media->lastCompletion(true);
    // Unlike seekBy, which names the direction, a successful seekTo leaves no text behind.
    EXPECT_EQ(feedback(model), std::nullopt);

    model.seekTo(-3, song);
    EXPECT_TRUE(fixture.log.contains("media.seekTo(0)"));
    fixture.media->lastCompletion(false);
    EXPECT_EQ(feedback(model), QString("Couldn\u2019t seek"));
}

TEST(SeekTo, RefusesAnotherTrackOrANonFinitePosition) {
    MediaFixture fixture;
    AppModel& model = fixture.start(snapshotOf("Song", true));
    // The snapshot passed in says which track the position was meant for. snapshotOf uses the
    // title as the track identifier, so this one counts as a different track.
    model.seekTo(20, snapshotOf("Another", true));
    // NaN compares false with both limits, so clamping alone can't be relied on to stop it. It
    // needs its own check before the service is called.
    model.seekTo(std::numeric_limits<double>::quiet_NaN(), snapshotOf("Song", true));
    EXPECT_TRUE(fixture.log.only({"media.seekTo"}).empty());
    EXPECT_EQ(feedback(model), std::nullopt);
}

TEST(SeekTo, ARefusalSaysWhy) {
    MediaFixture fixture;
    const PlaybackSnapshot song = snapshotOf("Song", true);
    AppModel& model = fixture.start(song);
    fixture.media->acceptsSeeks = false;
    // Refused while a command is pending, then refused again without one: the pending state
    // decides between the two texts.
    fixture.media->pending = true;
    model.seekTo(20, song);
    EXPECT_EQ(feedback(model), QString("Please wait\u2026"));
    fixture.media->pending = false;
    model.seekTo(20, song);
    EXPECT_EQ(feedback(model), QString("Seeking unavailable"));
}

TEST(Send, OnlyWhileMediaIsEnabled) {
    MediaFixture fixture;
    AppModel& model = fixture.start(snapshotOf("Song", true));
    model.send(MediaCommand::togglePlayPause);
    // The fake logs the command as its enum number, and 2 is togglePlayPause. Reordering
    // MediaCommand changes this string.
    EXPECT_TRUE(fixture.log.contains("media.send(2)"));
    model.setApp(App::media, false);
    // Disabling the card makes the model call its services, so the log is emptied to leave just
    // the effect of send().
    fixture.log.clear();
    model.send(MediaCommand::next);
    // Smart focus is told even though the media card is off; the command itself doesn't reach the
    // media service.
    EXPECT_EQ(fixture.log.calls, std::vector<std::string>{"smartFocus.keepPresentedApp"});
}

struct NameCase {
    const char* name;
    std::optional<PlaybackSnapshot> snapshot;
    const char* expected;
};

// The source name is overwritten even with nullopt, so a row says exactly which sources of a name
// exist.
PlaybackSnapshot named(std::optional<std::string> source, std::optional<std::string> bundle,
                       std::optional<std::string> parent, std::optional<std::int64_t> pid) {
    PlaybackSnapshot snapshot = snapshotOf("Song", true, pid, std::move(bundle));
    snapshot.sourceName = std::move(source);
    snapshot.parentApplicationBundleIdentifier = std::move(parent);
    return snapshot;
}

class PlayerNameTable : public ::testing::TestWithParam<NameCase> {};

TEST_P(PlayerNameTable, NamesThePlayer) {
    MediaFixture fixture;
    AppModel& model = fixture.start(GetParam().snapshot);
    EXPECT_EQ(model.playerName(), QString::fromUtf8(GetParam().expected)) << GetParam().name;
}

// The rows walk down the fallbacks: the source name unless empty, then the parent or bundle as an
// application name, then the process name, then a fixed text. The fixture knows one application
// and one process, 42; "unknown" and 7 yield empty names. It returns "Example Player.app", so the
// expected text also shows that the ending is cut off.
INSTANTIATE_TEST_SUITE_P(
    Names, PlayerNameTable,
    ::testing::Values(NameCase{"no snapshot", std::nullopt, "Perchlight"},
                      NameCase{"the source name", named("Firefox", "org.example.Player", std::nullopt, 42), "Firefox"},
                      NameCase{"an empty source name falls through", named("", "org.example.Player", std::nullopt, 42),
                               "Example Player"},
                      NameCase{"the parent application first", named(std::nullopt, "unknown", "org.example.Player", 42),
                               "Example Player"},
                      NameCase{"the running process", named(std::nullopt, "unknown", std::nullopt, 42), "mpv"},
                      NameCase{"nothing known", named(std::nullopt, "unknown", std::nullopt, 7), "Now Playing"}));

TEST(OpenPlayerApp, LaunchesTheParentApplicationElseTheBundle) {
    MediaFixture fixture;
    AppModel& model = fixture.start(named(std::nullopt, "child.id", "parent.id", 42));
    model.openPlayerApp();
    // Without a parent application the bundle itself is launched.
    fixture.media->current = named(std::nullopt, "child.id", std::nullopt, 42);
    model.openPlayerApp();
    // With no snapshot there is nothing to launch, so the third call must add no entry to the
    // list.
    fixture.media->current.reset();
    model.openPlayerApp();
    EXPECT_EQ(fixture.launched, (std::vector<std::string>{"parent.id", "child.id"}));
}

TEST(BrowserOperations, OfferedOnlyOnTheShownMediaCardWithASupportedPlayer) {
    MediaFixture fixture;
    AppModel& model = fixture.start(snapshotOf("Song", true));
    // The fakes support no player by default, so the shown media card alone isn't enough.
    EXPECT_FALSE(model.canCloseChromeTab());
    fixture.factory.chromeTabs->supported = true;
    fixture.factory.pictureInPicture->supported = true;
    EXPECT_TRUE(model.canCloseChromeTab());
    EXPECT_TRUE(model.canOpenPictureInPicture());
    // The player and its support stay the same; just the shown card changes, and that withdraws
    // both operations.
    model.selectApp(App::pomodoro, true);
    EXPECT_FALSE(model.canCloseChromeTab());
    EXPECT_FALSE(model.canOpenPictureInPicture());
}

TEST(BrowserOperations, ThePickerPresentsForTheItemAfterPictureInPictureIsReset) {
    MediaFixture fixture;
    AppModel& model = fixture.start(snapshotOf("Song", true));
    int windows = 0;
    // Counts how often the model asks for the picker window.
    model.showChromeTabsWindow = [&windows] { ++windows; };
    model.showChromeTabs();
    EXPECT_EQ(windows, 0) << "not offered for this player";
    fixture.factory.chromeTabs->supported = true;
    // Drops what the refused attempt may have logged, so the list below belongs to the second
    // call.
    fixture.log.clear();
    model.showChromeTabs();
    EXPECT_EQ(fixture.log.only({"chromeTabs.present", "pictureInPicture.reset"}),
              (std::vector<std::string>{"pictureInPicture.reset", "chromeTabs.present(Song)"}));
    EXPECT_EQ(windows, 1);
}

TEST(BrowserOperations, PictureInPictureFeedbackAndTheMediaPage) {
    MediaFixture fixture;
    AppModel& model = fixture.start(snapshotOf("Song", true));
    int settingsShown = 0;
    model.showSettings = [&settingsShown] { ++settingsShown; };
    FakePictureInPicture& pip = *fixture.factory.pictureInPicture;
    pip.supported = true;

    pip.trusted = false;  // the Media page explains the permission
    model.openPictureInPicture();
    EXPECT_EQ(settingsShown, 1);
    EXPECT_EQ(model.page(), SettingsPageID::players);
    // The fake stores a completion when it is opened, so an empty one proves that the request
    // stopped at the permission.
    EXPECT_FALSE(pip.completion);

    pip.trusted = true;
    model.openPictureInPicture();
    EXPECT_EQ(feedback(model), QStringLiteral("Opening Picture in Picture…"));
    ASSERT_TRUE(pip.completion);
    pip.completion(true);
    EXPECT_EQ(feedback(model), QStringLiteral("Picture in Picture"));
    // The fake keeps its completion after use, so the same request can be answered a second time,
    // now with a failure. This brings up the settings again, which makes the count 2.
    pip.completion(false);
    EXPECT_EQ(feedback(model), QStringLiteral("See Players settings"));
    EXPECT_EQ(settingsShown, 2);

    // Emptied so that a new request would show up here.
    pip.completion = nullptr;
    pip.busy = true;
    model.openPictureInPicture();
    EXPECT_FALSE(pip.completion) << "a running request is not started twice";
}

TEST(BrowserOperations, LinuxOffersNeitherControl) {
    // This is the real Linux factory instead of the fake one, and no model is needed to ask its
    // two services.
    LinuxAppServiceFactory linux;
    auto tabs = linux.makeChromeTabs();
    auto pip = linux.makePictureInPicture();
    PlaybackSnapshot chrome = snapshotOf("Song", true, 812, std::string("com.google.Chrome"));
    EXPECT_FALSE(tabs->supports(chrome));
    EXPECT_FALSE(pip->supports(chrome));
    PlaybackSnapshot chromium = snapshotOf("Song", true, 812, std::string("chromium"));
    EXPECT_FALSE(tabs->supports(chromium));
    EXPECT_FALSE(pip->supports(chromium));
}

TEST(PlayerPosition, CountAndIndexFollowTheCollection) {
    MediaFixture fixture;
    AppModel& model = fixture.start(snapshotOf("Song", true));
    fixture.media->collection.players.push_back(snapshotOf("Other", false, 900));
    // The collection names the selected player by its ID, and the model turns this into an index
    // counted from zero: the second player gives 1.
    fixture.media->collection.selectedID = fixture.media->collection.players[1].playerID();
    EXPECT_EQ(model.playerCount(), 2);
    EXPECT_EQ(model.playerIndex(), 1);
    fixture.media->collection.selectedID.reset();
    // Without a selected ID the index falls back to the first player.
    EXPECT_EQ(model.playerIndex(), 0);
}

}  // namespace
}  // namespace perchlight::testing
