/*
 * Checks how the coordinator turns media player lists, Pomodoro completions, pointer interaction
 * and suspension into calls on its host. A fake host records previews, kept cards and the
 * media-follow switch in fixture fields, and the settings callbacks read and write the fixture's
 * own copy. A test builds a coordinator, delivers the settings once, feeds it events and then
 * compares the records. Time moves only when a test changes the uptime field, from which the wall
 * clock is derived.
 */
#include <gtest/gtest.h>

#include "event_loop.h"
#include "platform/key_value_store.h"
#include "smartfocus/smart_focus_coordinator.h"

using namespace perchlight;

namespace {

// The process and bundle identifiers together form the player's id, seen later as
// "42:org.example.Player"; playing is the part the tests vary.
PlaybackSnapshot player(std::int64_t pid, bool playing) {
    PlaybackSnapshot p;
    p.processIdentifier = pid;
    p.bundleIdentifier = "org.example.Player";
    p.title = "Song";
    p.playing = playing;
    return p;
}

PlayerEvent list(std::vector<PlaybackSnapshot> players) {
    PlayerEvent event;
    event.players = std::move(players);
    // With no players there is no front element to read, so the default id stays unset.
    if (!event.players.empty()) event.defaultPlayerID = event.players.front().playerID();
    return event;
}

// A corner showing the Pomodoro card with media and timer enabled, over fake clocks.
struct CoordinatorFixture : ::testing::Test {
    void SetUp() override { ensureCoreApplication(); }

    // cornerShown, cornerMinimized and userBusy are not assigned here, and the tests still expect
    // previews, so a host that leaves them out must not block one.
    SmartFocusHost host() {
        SmartFocusHost h;
        h.settings = [this] { return settings; };
        h.storeSettings = [this](const SmartFocusSettings& s) { settings = s; };
        h.enabledApps = [] { return std::set<CornerApp>{CornerApp::media, CornerApp::pomodoro, CornerApp::timer}; };
        h.visibleApp = [this] { return visible; };
        h.currentTarget = [this]() -> std::optional<SmartFocusTarget> {
            return SmartFocusTarget{visible, std::nullopt};
        };
        h.keepApp = [this](CornerApp app) { kept.push_back(app); };
        h.mediaPlayers = [this] { return players; };
        h.pomodoroPhase = []() -> std::optional<std::string> { return std::string("shortBreak"); };
        // Stored in an optional so that a callback that never ran can be told apart from one that
        // passed false.
        h.setMediaFollowsActivePlayer = [this](bool follows) { mediaFollows = follows; };
        h.beginPreview = [this](const SmartFocusTarget& target) {
            previews.push_back("begin " + target.itemID.value_or(""));
        };
        h.endPreview = [this](CornerApp, bool adopting) { previews.push_back(adopting ? "end adopting" : "end"); };
        return h;
    }

    // Doesn't deliver the settings; a test calls settingsChanged itself before expecting any
    // decision.
    std::unique_ptr<SmartFocusCoordinator> make() {
        return std::make_unique<SmartFocusCoordinator>(
            host(), &store, [this] { return now; }, [this] { return Date::fromUnix(1'800'000'000 + now); });
    }

    // The media player starts after a baseline list; its preview is ready a second later.
    void startPlaying(SmartFocusCoordinator& c) {
        // The paused list has to come first. Without it the playing list would be the baseline and
        // make no event.
        c.handlePlaybackEvent(list({player(42, false)}));
        players = {player(42, true)};
        c.handlePlaybackEvent(list(players));
        // From uptime 1000 this reaches 1001.5, safely past the one-second delay, and the
        // reconcile then presents the event that has become ready.
        now += 1.5;
        c.reconcile();
    }

    SmartFocusSettings settings = [] {
        SmartFocusSettings s;
        s.enabled = true;
        return s;
    }();
    InMemoryKeyValueStore store;
    double now = 1000;
    CornerApp visible = CornerApp::pomodoro;
    std::vector<PlaybackSnapshot> players;
    std::vector<CornerApp> kept;
    std::vector<std::string> previews;
    std::optional<bool> mediaFollows;
};

}  // namespace

TEST_F(CoordinatorFixture, AStartedPlayerIsPreviewedAndTheFirstListIsOnlyABaseline) {
    auto c = make();
    c->settingsChanged();
    // The player is already playing in the first list, so there is no change from paused to
    // playing to report.
    players = {player(42, true)};
    c->handlePlaybackEvent(list(players));
    EXPECT_FALSE(c->presentation()) << "the first list makes no event";

    // A second coordinator starts without a baseline of its own. It shares the fixture's records
    // with the first, which receives no more calls, so the preview recorded below comes from this
    // one.
    auto d = make();
    d->settingsChanged();
    startPlaying(*d);
    ASSERT_TRUE(d->presentation());
    EXPECT_EQ(d->presentation()->event.target().app, CornerApp::media);
    EXPECT_EQ(previews, std::vector<std::string>{"begin 42:org.example.Player"});
    EXPECT_EQ(mediaFollows, false) << "while Smart Focus is on the media service keeps its player";
    EXPECT_TRUE(d->wakeTime()) << "the preview's end is due";
}

TEST_F(CoordinatorFixture, KeepingThePreviewAdoptsItAndSelectsItsCard) {
    auto c = make();
    c->settingsChanged();
    startPlaying(*c);
    ASSERT_TRUE(c->presentation());
    // Drops the "begin" entry so that the comparison below sees just how the preview ended.
    previews.clear();
    c->updateInteraction(false, true);  // the pointer moves onto the preview
    EXPECT_FALSE(c->presentation());
    EXPECT_EQ(kept, std::vector<CornerApp>{CornerApp::media});
    // Adopting tells the host to leave the previewed item in place, in contrast to the plain "end"
    // of a preview that goes back to the earlier card.
    EXPECT_EQ(previews, std::vector<std::string>{"end adopting"});
    EXPECT_TRUE(c->receipts().entries().empty()) << "media events are never remembered";
}

TEST_F(CoordinatorFixture, SuspendingEndsThePreviewAndEmptiesTheActivity) {
    auto c = make();
    c->settingsChanged();
    startPlaying(*c);
    // Suspending has to take the preview, the list and the pending wake with it, since a wake left
    // behind would bring decisions back.
    c->suspend();
    EXPECT_FALSE(c->presentation());
    EXPECT_TRUE(c->indicators().empty());
    EXPECT_FALSE(c->wakeTime());
    // The same change from paused to playing that startPlaying uses, now sent while suspended.
    players = {player(42, false)};
    c->handlePlaybackEvent(list(players));
    players = {player(42, true)};
    c->handlePlaybackEvent(list(players));
    EXPECT_FALSE(c->presentation()) << "nothing runs while suspended";
}

TEST_F(CoordinatorFixture, WithSmartFocusOffNothingIsOfferedOrDue) {
    // Set before the first delivery, so the coordinator never sees Smart Focus switched on.
    settings.enabled = false;
    auto c = make();
    c->settingsChanged();
    startPlaying(*c);
    EXPECT_FALSE(c->presentation());
    EXPECT_TRUE(c->indicators().empty());
    EXPECT_FALSE(c->wakeTime());
    // The opposite of the enabled case: with no previews to protect, the media service may follow
    // the active player again.
    EXPECT_EQ(mediaFollows, true);
}

TEST_F(CoordinatorFixture, AFinishedPomodoroIsRememberedAndHoldingTogglesTheSettings) {
    auto c = make();
    c->settingsChanged();
    // Ten seconds ago, recent enough for the completion to count.
    const Date end = Date::fromUnix(1'800'000'000 + now - 10);
    c->pomodoroCompleted("focus", "shortBreak", end);
    // The corner already shows the Pomodoro card, so the receipt is written during
    // pomodoroCompleted itself, with no reconcile from the test.
    EXPECT_EQ(c->receipts().size(), 1u) << "shown at once and remembered";
    // The first call holds the visible card and the second releases it. Both changes reach the
    // fixture through storeSettings.
    c->toggleHeldApp();
    EXPECT_EQ(settings.heldApp, CornerApp::pomodoro);
    c->toggleHeldApp();
    EXPECT_FALSE(settings.heldApp);
}

// A host callback that throws once must not leave Smart Focus deciding
// nothing for the rest of the run.
TEST_F(CoordinatorFixture, AnExceptionFromTheHostDoesNotStopLaterDecisions) {
    // Declared before the coordinator, whose callback refers to it, so it outlives the
    // coordinator.
    bool fail = true;
    SmartFocusHost h = host();
    h.setMediaFollowsActivePlayer = [&](bool) {
        if (fail) throw std::runtime_error("host failure");
    };
    // Built by hand because make() would use the unmodified host.
    SmartFocusCoordinator c(
        h, &store, [this] { return now; }, [this] { return Date::fromUnix(1'800'000'000 + now); });
    // The exception must reach the caller and not be swallowed.
    EXPECT_THROW(c.settingsChanged(), std::runtime_error);
    // settingsChanged is not called again, so the delivery that failed halfway must still count as
    // the first one, and any guard set during it must have been released.
    fail = false;
    startPlaying(c);
    EXPECT_EQ(previews, std::vector<std::string>{"begin 42:org.example.Player"});
}
