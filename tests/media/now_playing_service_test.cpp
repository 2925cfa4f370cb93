/*
 * Exercises a NowPlayingService from connecting to seeking, with time and background work in the
 * tests' hands. A test writes the adapter's script into a temporary folder, starts the service and
 * lets the Qt event loop run until the expected state shows; calls.log then tells which adapter
 * runs took place. The scheduler and the automation queue are advanced by hand, so back-offs of up
 * to 30 seconds cost no real waiting. Commands for browser items are looked for in calls.log,
 * those for Music and Spotify items in the scripted control's list of actions.
 */
#include <atomic>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "build_paths.h"
#include "media/artwork.h"
#include "media/now_playing_service.h"
#include "media_test_support.h"
#include "temporary_folder.h"

using namespace perchlight;
using namespace media_test;
using nlohmann::json;

namespace {

// Music and Spotify control whose every run the test scripts.
class ScriptedApplicationControl final : public ApplicationPlayerControl {
public:
    using Script = std::function<std::optional<double>(const ApplicationPlayerAction&, const std::function<void()>&)>;
    // Plays the part of the automation run: the script's return value becomes the position the
    // player was sent, and a script that throws makes the run fail.
    std::optional<double> perform(const ApplicationPlayerAction& action, const PlaybackSnapshot&,
                                  const AutomationCancellation&, const std::function<void()>& onAuthorized) override {
        // Noted before the script runs, because a script may throw: the permission test still
        // finds its seek(-10) at the back of the list.
        actions.push_back(action);
        return script ? script(action, onAuthorized) : std::nullopt;
    }
    // May be replaced in the middle of a test to give the next run another outcome; while it is
    // empty, a run succeeds without a position.
    Script script;
    std::vector<ApplicationPlayerAction> actions;
};

// A seekable item that is controlled through the adapter. Its identity in records and commands is
// process and bundle joined by a colon, here "4242:firefox".
PlaybackSnapshot browserItem(const ManualClock& clock) {
    PlaybackSnapshot s;
    s.processIdentifier = 4242;
    s.bundleIdentifier = "firefox";
    s.title = "Song";
    s.artist = "Band";
    s.trackIdentifier = "/t/1";
    s.canControl = true;
    s.supportsSeeking = true;
    s.durationMicros = 200e6;
    s.elapsedTimeMicros = 30e6;
    // Stamped with the manual clock, in microseconds, so that position(clock.date) starts out at
    // exactly the 30 seconds given above.
    s.timestampEpochMicros = clock.date.unixSeconds() * 1e6;
    // Paused on purpose for the position checks: the shown position stays at 30 seconds even after
    // a test moves the clock on by 3 seconds.
    s.playing = false;
    return s;
}

// The same song in a player that offers no controls of its own, so commands must take the
// automation queue instead of starting the adapter. Its identity is "812:com.apple.Music".
PlaybackSnapshot musicItem(const ManualClock& clock) {
    PlaybackSnapshot s = browserItem(clock);
    s.processIdentifier = 812;
    s.bundleIdentifier = "com.apple.Music";
    s.canControl = false;
    s.supportsSeeking.reset();
    return s;
}

// Builds one stream line. dump() without an indent writes no line breaks and escapes those inside
// strings, so a record cannot spread over two lines of the script.
std::string record(const std::vector<PlaybackSnapshot>& players, std::optional<std::string> defaultID = std::nullopt) {
    return json(PlayerEvent(players, std::move(defaultID))).dump();
}

}  // namespace

// Each test gets a fresh fixture and thus its own folder, clock and counters. The service is a
// local of the test and its callbacks point back into the fixture, which is fine because the local
// is destroyed first.
class NowPlayingServiceTest : public ::testing::Test {
protected:
    // The application object has to exist before waitUntil can process events, and one is enough
    // for the whole suite.
    static void SetUpTestSuite() { ensureApplication(); }

    // The folder differs from test to test, so the last argument of 1 is needed to replace the
    // value the previous test left behind.
    void SetUp() override { ::setenv("PERCHLIGHT_FAKE_ADAPTER_DIR", folder.path().c_str(), 1); }

    std::unique_ptr<NowPlayingService> makeService() {
        NowPlayingEnvironment environment;
        // Reads adapterPresent at every call, not just once, so a test can take the adapter away
        // after the stream has connected.
        environment.locateAdapter = [this]() -> std::optional<std::string> {
            if (!adapterPresent) return std::nullopt;
            return build_paths::built("tests/media/fake_nowplaying_adapter");
        };
        environment.now = clock.function();
        auto schedulerOwned = std::make_unique<ManualScheduler>();
        // The plain pointer must be taken before the move below empties the unique_ptr. The
        // service's environment owns the object from then on, so the pointer is good only while
        // the service lives.
        scheduler = schedulerOwned.get();
        environment.scheduler = std::move(schedulerOwned);
        auto automationOwned = std::make_unique<ManualExecutor>();
        automation = automationOwned.get();
        environment.automationQueue = std::move(automationOwned);
        environment.applicationControl = control;
        auto service = std::make_unique<NowPlayingService>(std::move(environment));
        // Counting applied records lets a test wait for a line to be processed even when the line
        // changes nothing that can be seen.
        service->setOnPlaybackEvent([this](const PlayerEvent&) { ++appliedRecords; });
        return service;
    }

    // The temporary stream closes at the end of the statement, so the content is on disk before
    // the test's next step starts a process that reads it.
    void writeFile(const std::string& name, const std::string& content) {
        std::ofstream(folder.path() + "/" + name, std::ios::trunc) << content;
    }
    // Sets what the next launch of the adapter plays, replacing the earlier script. An empty list
    // gives an empty file and so an adapter that says nothing.
    void writeStream(const std::vector<std::string>& lines) {
        std::string content;
        for (const auto& line : lines) content += line + "\n";
        writeFile("stream.txt", content);
    }
    // Appends instead of replacing, so lines the running stream has not read yet are kept.
    void follow(const std::string& line) {
        std::ofstream(folder.path() + "/follow.txt", std::ios::app) << line << "\n";
    }
    // Reads the whole log again at each call, one JSON array of arguments for each adapter run.
    // Without a log file the loop ends at once and the result is empty, which is what the
    // missing-adapter test expects.
    std::vector<json> calls() {
        std::ifstream in(folder.path() + "/calls.log");
        std::vector<json> out;
        std::string line;
        while (std::getline(in, line)) out.push_back(json::parse(line));
        return out;
    }
    // Waits for at least this many runs in total. The stream launch counts too, so the first
    // command after connect is call 2.
    bool waitForCalls(std::size_t count) {
        return waitUntil([&] { return calls().size() >= count; });
    }

    // Starts the stream on the given first record and waits until it shows.
    void connect(NowPlayingService& service, const std::string& first) {
        // The closing "@follow" keeps the stream open, so that lines passed to follow() arrive as
        // further records.
        writeStream({first, "@follow"});
        service.start();
        ASSERT_TRUE(waitUntil([&] { return service.connection() == MediaConnection::connected(); }));
    }

    // Starts a seek and waits for its completion.
    std::optional<bool> seekAndWait(const std::function<bool(NowPlayingService::Completion)>& seek) {
        // Stays empty when the seek is refused. An empty optional equals neither true nor false,
        // so callers can tell a refusal from a seek that was accepted and then failed.
        std::optional<bool> outcome;
        if (!seek([&](bool succeeded) { outcome = succeeded; })) return std::nullopt;
        EXPECT_FALSE(outcome.has_value()) << "a completion never comes from inside the call";
        EXPECT_TRUE(waitUntil([&] { return outcome.has_value(); }));
        return outcome;
    }

    TemporaryFolder folder;
    ManualClock clock;
    // Both pointers are null until makeService sets them, and belong to the service it returns.
    ManualScheduler* scheduler = nullptr;
    ManualExecutor* automation = nullptr;
    // Shared with the service, so the test can change the script and read the actions while the
    // service uses the same object.
    std::shared_ptr<ScriptedApplicationControl> control = std::make_shared<ScriptedApplicationControl>();
    bool adapterPresent = true;
    int appliedRecords = 0;
};

// A missing program is no passing trouble: unlike a broken stream, which leaves a 1-second retry
// behind, it leaves the scheduler empty.
TEST_F(NowPlayingServiceTest, MissingAdapterAsksForAReinstallAndSchedulesNothing) {
    adapterPresent = false;
    auto service = makeService();
    service->start();
    EXPECT_EQ(service->connection(), MediaConnection::unavailable(NowPlayingService::missingAdapterMessage));
    EXPECT_TRUE(scheduler->items.empty());
    EXPECT_TRUE(calls().empty());
}

TEST_F(NowPlayingServiceTest, RecordsArePublishedWithArtworkAndTint) {
    auto service = makeService();
    int artworkChanges = 0;
    QObject::connect(service.get(), &NowPlayingService::artworkChanged, [&] { ++artworkChanges; });

    auto item = browserItem(clock);
    // Twice as wide as high, so that the size check below also shows that the proportions are
    // kept.
    item.artworkData = encodedImage(filledImage(600, 300, QColor(200, 20, 20))).toBase64().toStdString();
    connect(*service, record({item}));
    EXPECT_EQ(appliedRecords, 1);
    ASSERT_TRUE(service->snapshot());
    EXPECT_EQ(service->snapshot()->title, "Song");
    EXPECT_EQ(service->players().selectedID, "4242:firefox");
    // Needs its own wait, since the record being applied does not mean that its picture is decoded
    // yet.
    ASSERT_TRUE(waitUntil([&] { return !service->artwork().isNull(); }));
    // The longer side is brought to 256: 600 becomes 256 and 300 becomes 300 * 256 / 600 = 128.
    EXPECT_EQ(service->artwork().size(), QSize(256, 128));
    EXPECT_NEAR(service->tint().red(), 200, 2);
    EXPECT_EQ(calls(), std::vector<json>{json::array({"stream"})});

    // The same artwork text again is not decoded again.
    auto moved = item;
    // Only the position differs, so this is a new record with unchanged artwork text.
    moved.elapsedTimeMicros = 31e6;
    follow(record({moved}));
    ASSERT_TRUE(waitUntil([&] { return appliedRecords == 2; }));
    // Gives a second decoding time to finish, so that the count below would catch it.
    spin(100);
    EXPECT_EQ(artworkChanges, 1);

    auto bare = item;
    bare.artworkData.reset();
    follow(record({bare}));
    ASSERT_TRUE(waitUntil([&] { return appliedRecords == 3; }));
    // A record without artwork clears the old picture and puts the tint back to the default
    // colour.
    EXPECT_TRUE(service->artwork().isNull());
    EXPECT_EQ(service->tint(), systemOrangeColor());
}

TEST_F(NowPlayingServiceTest, AnUnreadableLineRestartsAfterTheRecordsBeforeIt) {
    auto service = makeService();
    // A good line, a broken one and a good one again: the first is applied, the third is dropped
    // with the stream, which leaves the count at 1.
    writeStream({record({browserItem(clock)}), "{not json", record({browserItem(clock)})});
    service->start();
    ASSERT_TRUE(waitUntil([&] { return service->connection().state == MediaConnection::State::unavailable; }));
    EXPECT_EQ(service->connection(), MediaConnection::unavailable(NowPlayingService::unreadableMessage));
    EXPECT_EQ(appliedRecords, 1);
    // The first record was applied, yet the lost connection clears what it had shown.
    EXPECT_FALSE(service->snapshot());
    EXPECT_TRUE(service->players().players.empty());
    EXPECT_EQ(scheduler->delays(), std::vector<double>{1});
}

TEST_F(NowPlayingServiceTest, ReconnectsBackOffAndAnAppliedRecordResetsThem) {
    auto service = makeService();
    writeStream({"@exit 3"});
    service->start();
    std::vector<double> delays;
    for (int attempt = 0; attempt < 7; ++attempt) {
        // Every launch first arms a 10-second time-out. Leaving out that delay makes the loop wait
        // for the retry that follows the adapter's exit.
        ASSERT_TRUE(waitUntil([&] { return scheduler->items.size() == 1 && scheduler->items[0].delay != 10; }));
        EXPECT_EQ(service->connection(), MediaConnection::unavailable(NowPlayingService::interruptedMessage));
        delays.push_back(scheduler->items[0].delay);
        // The seventh retry is left waiting, because the second half of the test fires it with a
        // working script in place.
        if (attempt < 6) scheduler->fire(delays.back());
    }
    // The wait doubles up to a limit of 30 seconds: 16 would become 32, so the sixth and seventh
    // are both 30.
    EXPECT_EQ(delays, (std::vector<double>{1, 2, 4, 8, 16, 30, 30}));

    // The pause between the record and the exit leaves time to see the connected state.
    writeStream({record({browserItem(clock)}), "@sleep 0.3", "@exit 1"});
    scheduler->fire(30);
    ASSERT_TRUE(waitUntil([&] { return service->connection() == MediaConnection::connected(); }));
    EXPECT_EQ(service->attempts(), 0);
    ASSERT_TRUE(waitUntil([&] { return !scheduler->items.empty(); }));
    // Back to 1 second instead of another 30, because a record was applied in between.
    EXPECT_EQ(scheduler->delays(), std::vector<double>{1});
}

TEST_F(NowPlayingServiceTest, ASilentAdapterTimesOutAndAnAnsweringOneDoesNot) {
    auto service = makeService();
    writeStream({});
    service->start();
    EXPECT_EQ(service->connection(), MediaConnection::connecting());
    EXPECT_EQ(scheduler->delays(), std::vector<double>{10});
    // Stands for ten seconds passing without a line; the time-out makes way for the first retry.
    scheduler->fire(10);
    EXPECT_EQ(service->connection(), MediaConnection::unavailable(NowPlayingService::timedOutMessage));
    EXPECT_EQ(scheduler->delays(), std::vector<double>{1});

    // A record with an empty player list is an answer too and is enough to count as connected.
    writeStream({record({})});
    scheduler->fire(1);
    ASSERT_TRUE(waitUntil([&] { return service->connection() == MediaConnection::connected(); }));
    EXPECT_TRUE(scheduler->items.empty()) << "the first record disarms the time-out";
}

TEST_F(NowPlayingServiceTest, StartWhileRunningLaunchesNothing) {
    auto service = makeService();
    connect(*service, record({browserItem(clock)}));
    service->start();
    spin(100);
    EXPECT_EQ(calls().size(), 1u);
    EXPECT_EQ(service->connection(), MediaConnection::connected());
}

TEST_F(NowPlayingServiceTest, StopCancelsTheReconnectAndDropsLateRecords) {
    auto service = makeService();
    writeStream({"@exit 2"});
    service->start();
    // Looks for the delay of 1 so that stop() meets a waiting retry, not the time-out of the
    // launch.
    ASSERT_TRUE(waitUntil([&] { return !scheduler->items.empty() && scheduler->items[0].delay == 1; }));
    service->stop();
    EXPECT_TRUE(scheduler->items.empty());
    EXPECT_EQ(service->connection(), MediaConnection::stopped());

    // Records already on their way when the stream stops are ignored.
    writeStream({record({browserItem(clock)})});
    service->start();
    // The first launch is call 1, so a second call shows that the new adapter process is running
    // and its record may be on the way.
    ASSERT_TRUE(waitForCalls(2));
    service->stop();
    spin(300);
    EXPECT_EQ(service->connection(), MediaConnection::stopped());
    EXPECT_FALSE(service->snapshot());
}

TEST_F(NowPlayingServiceTest, AdapterCommandsCarryThePlayerAndReportExitStatuses) {
    auto service = makeService();
    connect(*service, record({browserItem(clock)}));
    service->send(MediaCommand::togglePlayPause);
    ASSERT_TRUE(waitForCalls(2));
    // The "2" is how togglePlayPause is written on the adapter's command line.
    EXPECT_EQ(calls().back(), json::array({"send", "4242:firefox", "2"}));

    struct Case {
        const char* status;
        bool succeeded;
        std::optional<std::string> message;
    };
    // Exit statuses and what becomes of them: 0 succeeds without a message, 10 and 1 fail with
    // different ones.
    const Case cases[] = {
        {"0", true, std::nullopt},
        {"10", false, NowPlayingService::activePlayerChangedMessage},
        {"1", false, NowPlayingService::commandRefusedMessage},
    };
    for (const auto& c : cases) {
        writeFile("exit-status", c.status);
        EXPECT_EQ(seekAndWait([&](auto done) { return service->seekBy(10, done); }), c.succeeded) << c.status;
        EXPECT_EQ(service->commandError(), c.message) << c.status;
    }
    // This is the run that ended with status 1. The failed seek before it had dropped back to the
    // stream's 30 seconds, so the target is 30 + 10 = 40.
    EXPECT_EQ(calls().back(), json::array({"seek", "4242:firefox", "40.0", "/t/1"}));
}

TEST_F(NowPlayingServiceTest, AnItemWithoutControlsOnlyExplains) {
    auto service = makeService();
    auto item = browserItem(clock);
    item.canControl = false;
    connect(*service, record({item}));
    service->send(MediaCommand::next);
    EXPECT_EQ(service->commandError(), NowPlayingService::noControlsMessage);
    // The seeks are refused outright with false, so there is no completion to wait for.
    EXPECT_FALSE(service->seekBy(10, [](bool) {}));
    EXPECT_FALSE(service->seekTo(10, item, [](bool) {}));
    spin(100);
    // The one call is the stream itself; no command was launched.
    EXPECT_EQ(calls().size(), 1u);
}

TEST_F(NowPlayingServiceTest, SeekTargetsAreClampedAndShownAtOnce) {
    auto service = makeService();
    const auto item = browserItem(clock);
    connect(*service, record({item}));

    std::optional<bool> outcome;
    ASSERT_TRUE(service->seekTo(-5, item, [&](bool ok) { outcome = ok; }));
    // Checked before the event loop runs again: the target, raised from -5 to 0, shows without
    // waiting for the adapter.
    EXPECT_EQ(service->snapshot()->position(clock.date), 0);
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(calls().back(), json::array({"seek", "4242:firefox", "0.0", "/t/1"}));

    EXPECT_EQ(seekAndWait([&](auto done) { return service->seekTo(500, item, done); }), true);
    // 500 lies past the end and is cut to the song's 200 seconds.
    EXPECT_EQ(calls().back(), json::array({"seek", "4242:firefox", "200.0", "/t/1"}));

    auto otherTrack = item;
    otherTrack.title = "Another song";
    // The seek names the item it was meant for. A different title is enough for a refusal, even
    // with the same track identifier.
    EXPECT_FALSE(service->seekTo(10, otherTrack, [](bool) {}));
    // Infinity is refused, not cut to the duration as 500 was.
    EXPECT_FALSE(service->seekTo(std::numeric_limits<double>::infinity(), item, [](bool) {}));
}

TEST_F(NowPlayingServiceTest, AFailedSeekFallsBackToTheStreamPosition) {
    auto service = makeService();
    const auto item = browserItem(clock);
    connect(*service, record({item}));
    writeFile("exit-status", "1");
    std::optional<bool> outcome;
    ASSERT_TRUE(service->seekTo(95, item, [&](bool ok) { outcome = ok; }));
    // The target shows while the adapter still runs; only its exit status of 1 takes it back
    // below.
    EXPECT_EQ(service->snapshot()->position(clock.date), 95);
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(outcome, false);
    EXPECT_EQ(service->snapshot()->position(clock.date), 30);
    EXPECT_EQ(service->commandError(), NowPlayingService::commandRefusedMessage);
}

TEST_F(NowPlayingServiceTest, ASeekThatCannotRunStillCompletesAfterTheCall) {
    auto service = makeService();
    const auto item = browserItem(clock);
    connect(*service, record({item}));
    adapterPresent = false;
    // The seek is accepted, because the open stream still shows the item, and then fails when no
    // adapter is found to carry it out.
    EXPECT_EQ(seekAndWait([&](auto done) { return service->seekTo(95, item, done); }), false);
    EXPECT_EQ(service->snapshot()->position(clock.date), 30);
    EXPECT_EQ(calls().size(), 1u);
}

TEST_F(NowPlayingServiceTest, StreamRecordsConfirmOrExpireAPendingSeek) {
    auto service = makeService();
    auto item = browserItem(clock);
    connect(*service, record({item}));
    const auto shown = [&] { return service->snapshot()->position(clock.date); };
    // Follows one line and waits until exactly one more record has been applied. The count is
    // needed because several records here are meant to leave the shown position alone.
    const auto apply = [&](const std::string& line) {
        const int before = appliedRecords;
        follow(line);
        ASSERT_TRUE(waitUntil([&] { return appliedRecords == before + 1; }));
    };

    ASSERT_EQ(seekAndWait([&](auto done) { return service->seekTo(95, item, done); }), true);
    EXPECT_EQ(shown(), 95);
    apply(record({item}));  // still the old position, within 2.5 seconds
    EXPECT_EQ(shown(), 95);
    PlaybackSnapshot other;
    other.processIdentifier = 7;
    other.bundleIdentifier = "mpv";
    apply(record({other}));  // the seeking player is absent: the seek is kept
    apply(record({item, other}));
    service->beginFocusPreview("4242:firefox");  // show it again
    EXPECT_EQ(shown(), 95);
    // With the 3 seconds added, the seek is older than its 2.5 seconds, and the next old position
    // wins.
    clock.date = clock.date.adding(3);
    apply(record({item, other}));
    EXPECT_EQ(shown(), 30) << "unconfirmed after 2.5 seconds";

    ASSERT_EQ(seekAndWait([&](auto done) { return service->seekTo(95, item, done); }), true);
    auto confirmed = item;
    // 0.8 seconds short of the target of 95, which is close enough to confirm the seek; from then
    // on the player's own 94.2 shows.
    confirmed.elapsedTimeMicros = 94.2e6;
    confirmed.timestampEpochMicros = clock.date.unixSeconds() * 1e6;
    apply(record({confirmed, other}));
    EXPECT_DOUBLE_EQ(shown(), 94.2);

    ASSERT_EQ(seekAndWait([&](auto done) { return service->seekTo(150, confirmed, done); }), true);
    auto nextTrack = confirmed;
    // Same position but another track: the target of 150 belonged to the old one, so 94.2 shows
    // again.
    nextTrack.trackIdentifier = "/t/2";
    apply(record({nextTrack, other}));
    EXPECT_DOUBLE_EQ(shown(), 94.2) << "another track clears the seek";
}

TEST_F(NowPlayingServiceTest, MusicCommandsRunOneAtATimeOnTheAutomationQueue) {
    auto service = makeService();
    connect(*service, record({musicItem(clock)}));
    service->send(MediaCommand::next);
    service->send(MediaCommand::next);
    EXPECT_TRUE(service->commandPending());
    // The second send is dropped, not queued behind the first.
    EXPECT_EQ(automation->pending(), 1u);
    EXPECT_FALSE(service->seekBy(10, [](bool) {})) << "refused while a run is current";
    automation->runAll();
    // Running the queue is not enough by itself: the event loop has to turn before the service
    // takes in the result.
    ASSERT_TRUE(waitUntil([&] { return !service->commandPending(); }));
    ASSERT_EQ(control->actions.size(), 1u);
    EXPECT_EQ(control->actions[0], ApplicationPlayerAction::transport(MediaCommand::next));
    EXPECT_EQ(calls().size(), 1u) << "the adapter is not involved";
}

TEST_F(NowPlayingServiceTest, AutomationOutcomesReachPermissionsAndMessages) {
    auto service = makeService();
    connect(*service, record({musicItem(clock)}));

    control->script = [](const ApplicationPlayerAction&,
                         const std::function<void()>& onAuthorized) -> std::optional<double> {
        // Reports the permission first and fails afterwards, so the two results can be checked
        // apart from each other.
        onAuthorized();
        throw PlayerAutomationFailure(PlayerAutomationError::rejected(-1728));
    };
    service->send(MediaCommand::togglePlayPause);
    automation->runAll();
    ASSERT_TRUE(waitUntil([&] { return !service->commandPending(); }));
    EXPECT_EQ(service->automationPermission(ScriptablePlayer::music), AutomationPermission::allowed)
        << "allowed even though the command then failed";
    EXPECT_EQ(service->commandError(), PlayerAutomationError::rejected(-1728).description());

    control->script = [](const ApplicationPlayerAction&, const std::function<void()>&) -> std::optional<double> {
        throwAutomationError(PlayerAutomationError::Kind::permissionDenied);
    };
    std::optional<bool> outcome;
    // The earlier failure does not block a new command.
    ASSERT_TRUE(service->seekBy(-10, [&](bool ok) { outcome = ok; }));
    automation->runAll();
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(outcome, false);
    EXPECT_EQ(service->automationPermission(ScriptablePlayer::music), AutomationPermission::denied);
    EXPECT_EQ(service->commandError(),
              PlayerAutomationError::of(PlayerAutomationError::Kind::permissionDenied).description());
    EXPECT_EQ(control->actions.back(), ApplicationPlayerAction::seek(-10)) << "the offset, not a target";
}

TEST_F(NowPlayingServiceTest, ASupersededRunEndsSilentlyButKeepsARefusal) {
    auto service = makeService();
    auto spotify = musicItem(clock);
    spotify.processIdentifier = 900;
    spotify.bundleIdentifier = "com.spotify.client";
    // Naming Music as the default makes it the shown player, so that browsing by one moves away
    // from it to Spotify.
    connect(*service, record({musicItem(clock), spotify}, std::string("812:com.apple.Music")));
    control->script = [](const ApplicationPlayerAction&, const std::function<void()>&) -> std::optional<double> {
        throwAutomationError(PlayerAutomationError::Kind::permissionDenied);
    };
    bool completed = false;
    ASSERT_TRUE(service->seekBy(10, [&](bool) { completed = true; }));
    // Changing the player while the seek waits in the queue ends that command for the service,
    // though its run is still queued.
    ASSERT_TRUE(service->browsePlayers(1));
    EXPECT_FALSE(service->commandPending());
    EXPECT_EQ(service->browseDirection(), 1);
    automation->runAll();
    spin(100);
    // A superseded seek gets no completion at all, so a caller must not count on one after the
    // player has changed.
    EXPECT_FALSE(completed);
    EXPECT_EQ(service->commandError(), std::nullopt);
    // The refusal concerns the application, not the command, and so it is kept.
    EXPECT_EQ(service->automationPermission(ScriptablePlayer::music), AutomationPermission::denied);
}

TEST_F(NowPlayingServiceTest, AnApplicationSeekShowsThePositionThePlayerWasSent) {
    auto service = makeService();
    const auto item = musicItem(clock);
    connect(*service, record({item}));
    control->script = [](const ApplicationPlayerAction& action, const std::function<void()>&) -> std::optional<double> {
        // Hands back the position it was given, as a player does that went where it was told.
        return action.seconds;
    };
    std::optional<bool> outcome;
    ASSERT_TRUE(service->seekTo(500, item, [&](bool ok) { outcome = ok; }));
    EXPECT_EQ(control->actions.size(), 0u);
    automation->runAll();
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
    // The target is cut from 500 to the song's 200 seconds before the action reaches the player.
    EXPECT_EQ(control->actions.back(), ApplicationPlayerAction::seekTo(200));
    EXPECT_EQ(service->snapshot()->position(clock.date), 200);
}

TEST_F(NowPlayingServiceTest, ATrackChangeCancelsARunningCommandAndAPositionChangeDoesNot) {
    auto service = makeService();
    auto item = musicItem(clock);
    connect(*service, record({item}));
    // The automation queue is not run in this test, so only the records below can end the command.
    service->send(MediaCommand::next);
    auto moved = item;
    moved.elapsedTimeMicros = 33e6;
    follow(record({moved}));
    ASSERT_TRUE(waitUntil([&] { return appliedRecords == 2; }));
    EXPECT_TRUE(service->commandPending());
    auto changed = moved;
    changed.trackIdentifier = "/t/9";
    follow(record({changed}));
    ASSERT_TRUE(waitUntil([&] { return appliedRecords == 3; }));
    EXPECT_FALSE(service->commandPending());
}

TEST_F(NowPlayingServiceTest, BrowsingAndFocusPreviews) {
    auto service = makeService();
    auto a = browserItem(clock);
    auto b = browserItem(clock);
    // The process alone sets the two players apart, which gives the identities "4242:firefox" and
    // "5151:firefox".
    b.processIdentifier = 5151;
    connect(*service, record({a}));
    EXPECT_FALSE(service->browsePlayers(1)) << "a single player cannot be browsed";
    EXPECT_EQ(service->browseDirection(), 0);

    follow(record({a, b}, std::string("4242:firefox")));
    ASSERT_TRUE(waitUntil([&] { return service->players().players.size() == 2; }));
    service->beginFocusPreview("5151:firefox");
    EXPECT_EQ(service->snapshot()->processIdentifier, 5151);
    // False returns to the selection saved when the preview began; true, further down, keeps the
    // previewed player and forgets the saved one.
    service->endFocusPreview(false);
    EXPECT_EQ(service->snapshot()->processIdentifier, 4242);

    service->beginFocusPreview("5151:firefox");
    service->endFocusPreview(true);
    EXPECT_EQ(service->snapshot()->processIdentifier, 5151);
    EXPECT_EQ(service->focusPreviewSelection(), std::nullopt);
    service->endFocusPreview(false);  // nothing saved: nothing happens
    EXPECT_EQ(service->snapshot()->processIdentifier, 5151);

    // An identity that is not in the list leaves the shown player as it is.
    service->beginFocusPreview("1:nobody");
    EXPECT_EQ(service->snapshot()->processIdentifier, 5151);
}
