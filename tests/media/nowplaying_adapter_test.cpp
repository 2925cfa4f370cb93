// The real adapter program against fake MPRIS players on a private session
// bus that each test starts for itself.

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QUrl>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "build_paths.h"
#include "core/player_event.h"
#include "media/now_playing_service.h"
#include "fake_mpris_player.h"
#include "media_test_support.h"
#include "platform/child_process.h"
#include "temporary_folder.h"

using namespace perchlight;
using namespace media_test;
using nlohmann::json;

// POSIX leaves it to the program to declare this variable; no header is bound to do so.
extern char** environ;

namespace {

// MPRIS players are found by the prefix "org.mpris.MediaPlayer2." of their bus name; the rest
// names the player.
const QString playerName = QStringLiteral("org.mpris.MediaPlayer2.fakeplayer");

// Copies the test's environment for a child process but points it at the given bus, leaving the
// test program's own environment untouched.
std::vector<std::string> environmentWithBus(const std::string& address) {
    std::vector<std::string> environment;
    // The inherited address is left out, since with two entries of one name it would be up to the
    // child which of them it finds.
    for (char** entry = environ; *entry; ++entry)
        if (std::string(*entry).rfind("DBUS_SESSION_BUS_ADDRESS=", 0) != 0) environment.emplace_back(*entry);
    environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + address);
    return environment;
}

// A dbus-daemon of our own.
class PrivateBus {
public:
    // With --nofork the daemon stays our direct child and can be stopped through it;
    // --print-address=1 makes it write its address to standard output.
    PrivateBus() {
        SpawnOptions options;
        options.executable = "dbus-daemon";
        options.arguments = {"--session", "--print-address=1", "--nofork", "--nopidfile"};
        daemon_ = ChildProcess::spawn(options);
        if (!daemon_) return;
        std::string output;
        // Ends as soon as a whole line is there, or after 100 reads. Without a line break the
        // address stays empty, which the fixture's SetUp reports.
        for (int i = 0; i < 100 && output.find('\n') == std::string::npos; ++i) daemon_->readSome(output, nullptr, 50);
        if (const auto end = output.find('\n'); end != std::string::npos) address_ = output.substr(0, end);
    }
    ~PrivateBus() {
        if (daemon_) daemon_->stop(1.0);
    }
    // Ends the bus in the middle of a test. The destructor then stops the same child a second
    // time.
    void shutDown() {
        if (daemon_) daemon_->stop(1.0);
    }
    const std::string& address() const { return address_; }

private:
    std::unique_ptr<ChildProcess> daemon_;
    std::string address_;
};

// One run of "perchlight-nowplaying stream", read while the test's own event
// loop keeps the fake players answering.
class StreamRun {
public:
    // With `keepingLog`, the adapter's log (debug lines too) is kept in `log`.
    explicit StreamRun(const std::string& busAddress, bool keepingLog = false) : keepingLog_(keepingLog) {
        SpawnOptions options;
        options.executable = build_paths::built("src/perchlight-nowplaying");
        options.arguments = {"stream"};
        // Must be set before the block below, which adds to the environment through the optional.
        options.environment = environmentWithBus(busAddress);
        if (keepingLog) {
            options.environment->push_back("QT_LOGGING_RULES=perchlight.nowplaying.debug=true");
            // Only asked for when the log is kept, because then next() and logs() also empty that
            // pipe.
            options.pipeStandardError = true;
        }
        child_ = ChildProcess::spawn(options);
    }
    bool started() const { return child_ != nullptr; }
    ChildProcess& child() { return *child_; }

    // The next record, or none when nothing came within the time.
    std::optional<PlayerEvent> next(int milliseconds = 5000) {
        // Takes one line at a time. Even with a time of 0 the output is read at least once,
        // because waitUntil tests its condition before it looks at the clock.
        const bool arrived = waitUntil(
            [&] {
                // Reads without waiting: the fake players live in this process and can answer the
                // adapter only while the event loop turns.
                child_->readSome(pending_, keepingLog_ ? &log : nullptr, 0);
                return pending_.find('\n') != std::string::npos;
            },
            milliseconds);
        if (!arrived) return std::nullopt;
        const auto end = pending_.find('\n');
        std::string line = pending_.substr(0, end);
        // Only the first line is taken out. One read may bring several records, and the rest waits
        // here for the next call.
        pending_.erase(0, end + 1);
        // Kept as raw text, so that a test can compare what was written and not just what was
        // decoded.
        lines.push_back(line);
        return PlayerEvent::decode(line);
    }

    // Records until one satisfies the condition.
    std::optional<PlayerEvent> until(const std::function<bool(const PlayerEvent&)>& condition) {
        // Gives up after 20 records that do not fit, so a chattering adapter cannot hold the test
        // for ever. The skipped ones remain in lines.
        for (int i = 0; i < 20; ++i) {
            auto event = next();
            if (!event) return std::nullopt;
            if (condition(*event)) return event;
        }
        return std::nullopt;
    }

    // Whether the log says `part` within the time.
    bool logs(const std::string& part, int milliseconds = 5000) {
        return waitUntil(
            [&] {
                // Standard output is collected as well, so records that arrive during the search
                // are still there for next(). The log grows over the whole run, so a message from
                // before the call counts too.
                child_->readSome(pending_, &log, 0);
                return log.find(part) != std::string::npos;
            },
            milliseconds);
    }

    std::vector<std::string> lines;
    // Stays empty unless the run was started with keepingLog.
    std::string log;

private:
    bool keepingLog_ = false;
    std::unique_ptr<ChildProcess> child_;
    // Output that has been read but not yet handed out, possibly ending in half a line.
    std::string pending_;
};

// CPU ticks (user + system) a process has used so far.
long cpuTicks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The second field is the program's name in brackets and may itself hold spaces or brackets,
    // so the splitting starts after the last ")" and the space behind it.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    // The first field left is number 3, the process state, which is why the count starts there;
    // fields 14 and 15 hold the user and system time.
    for (int index = 3; fields >> field; ++index) {
        if (index == 14) utime = std::stol(field);
        if (index == 15) {
            stime = std::stol(field);
            break;
        }
    }
    return utime + stime;
}

}  // namespace

// The fake players run inside the test process, while the adapter is a separate program reached
// over the private bus. Whatever waits for the adapter must therefore keep the event loop going,
// or the players could not answer it.
class NowPlayingAdapterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ensureApplication(); }

    // The bus was started with the fixture. Without an address this fatal failure keeps the test
    // body from running.
    void SetUp() override { ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start"; }

    // Puts a playing song on the bus under the given name. The caller holds the player, and
    // dropping it takes the player off the bus.
    std::unique_ptr<FakeMprisService> addPlayer(const QString& name,
                                                const std::function<void(FakePlayerState&)>& setup = {}) {
        // The counter gives each player a connection name of its own, "fake-1", "fake-2" and so
        // on, so two players do not ask for the same one.
        auto player = std::make_unique<FakeMprisService>(QString::fromStdString(bus.address()),
                                                         QStringLiteral("fake-%1").arg(++connections_));
        EXPECT_TRUE(player->connected());
        describeSong(player->state);
        // The state is complete before the name is claimed, so an adapter that is already watching
        // finds the song as soon as it sees the player.
        if (setup) setup(player->state);
        EXPECT_TRUE(player->claim(name));
        return player;
    }

    // MPRIS counts in microseconds: the song lasts 200 seconds and stands at 30.
    void describeSong(FakePlayerState& state) {
        state.metadata = {
            {QStringLiteral("xesam:title"), QStringLiteral("Harbour Lights")},
            {QStringLiteral("xesam:artist"), QStringList{QStringLiteral("Ada"), QStringLiteral("Ben")}},
            {QStringLiteral("xesam:album"), QStringLiteral("Evenings")},
            {QStringLiteral("mpris:length"), QVariant::fromValue<qlonglong>(200'000'000)},
            {QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/fake/track1")))},
        };
        state.position = 30'000'000;
    }

    // Runs a one-shot command to its end and returns its exit status.
    int command(const std::vector<std::string>& arguments) {
        // Starts a fresh process for each command, so the adapter has no earlier knowledge of the
        // players and looks them up on the bus again.
        SpawnOptions options;
        options.executable = build_paths::built("src/perchlight-nowplaying");
        options.arguments = arguments;
        options.environment = environmentWithBus(bus.address());
        auto child = ChildProcess::spawn(options);
        if (!child) return -1;
        std::optional<int> status;
        // Polls instead of blocking, since the command needs answers from the fakes in this very
        // process before it can end.
        waitUntil([&] { return (status = child->tryWait()).has_value(); }, 8000);
        if (!status) return -1;
        // -1 stands for a command that did not start, did not end in time or was killed; a real
        // exit status lies between 0 and 255 and cannot be mistaken for it.
        return WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
    }

    // All fakes share the test's own process number, so the part after the colon is what tells
    // them apart.
    std::string id(const char* bundle) { return std::to_string(::getpid()) + ":" + bundle; }

    PrivateBus bus;
    TemporaryFolder folder;
    int connections_ = 0;
};

TEST_F(NowPlayingAdapterTest, DescribesAPlayerWithItsArtwork) {
    const std::string art = folder.path() + "/cover art.png";
    ASSERT_TRUE(filledImage(600, 300, QColor(30, 90, 200)).save(QString::fromStdString(art), "PNG"));
    auto player = addPlayer(playerName);
    // Inserted before the adapter starts, so no change has to be announced for it.
    player->state.metadata.insert(QStringLiteral("mpris:artUrl"),
                                  QUrl::fromLocalFile(QString::fromStdString(art)).toString());

    StreamRun run(bus.address());
    ASSERT_TRUE(run.started());
    const auto event = run.next();
    ASSERT_TRUE(event);
    ASSERT_EQ(event->players.size(), 1u);
    const PlaybackSnapshot& p = event->players[0];
    EXPECT_EQ(p.processIdentifier, ::getpid());
    // Taken from the player's desktop entry; a player without one is named after its bus name, as
    // a later test shows.
    EXPECT_EQ(p.bundleIdentifier, "fake-player");
    EXPECT_EQ(p.sourceName, "Fake Player");
    EXPECT_EQ(p.title, "Harbour Lights");
    // MPRIS gives the artists as a list, which arrives joined by a comma and a space.
    EXPECT_EQ(p.artist, "Ada, Ben");
    EXPECT_EQ(p.album, "Evenings");
    EXPECT_EQ(p.durationMicros, 200e6);
    EXPECT_EQ(p.trackIdentifier, "/org/fake/track1");
    EXPECT_EQ(p.playing, true);
    EXPECT_EQ(p.playbackRate, 1.0);
    EXPECT_EQ(p.supportsSeeking, true);
    EXPECT_EQ(p.canControl, true);
    EXPECT_EQ(p.elapsedTimeMicros, 30e6);
    ASSERT_TRUE(p.timestampEpochMicros);
    // Microseconds divided by a million give seconds since 1970; five seconds are allowed for a
    // slow start.
    EXPECT_NEAR(*p.timestampEpochMicros / 1e6, Date::now().unixSeconds(), 5);
    EXPECT_EQ(event->defaultPlayerID, id("fake-player"));

    ASSERT_TRUE(p.artworkData);
    QImage thumbnail;
    // The artwork travels as base64 text and has to decode to an ordinary image file.
    ASSERT_TRUE(thumbnail.loadFromData(QByteArray::fromBase64(QByteArray::fromStdString(*p.artworkData))));
    // Shrunk from 600 by 300 with the proportions kept: 300 * 256 / 600 = 128.
    EXPECT_EQ(thumbnail.size(), QSize(256, 128));
    EXPECT_NEAR(thumbnail.pixelColor(100, 60).blue(), 200, 8);
}

TEST_F(NowPlayingAdapterTest, ChangesAndSeeksBecomeRecordsWithAFreshPosition) {
    auto player = addPlayer(playerName);
    StreamRun run(bus.address());
    ASSERT_TRUE(run.next());

    player->state.playbackStatus = QStringLiteral("Paused");
    player->state.position = 42'000'000;
    // Only the status is announced although the position changed too, so 42 seconds can reach the
    // record only if the adapter asks for the position.
    player->announce({QStringLiteral("PlaybackStatus")});
    auto paused = run.next();
    ASSERT_TRUE(paused);
    EXPECT_EQ(paused->players.at(0).playing, false);
    EXPECT_EQ(paused->players.at(0).playbackRate, 0.0);
    EXPECT_EQ(paused->players.at(0).elapsedTimeMicros, 42e6) << "the position is read again at every change";

    player->seeked(100'000'000);
    auto sought = run.next();
    ASSERT_TRUE(sought);
    // The signal's 100,000,000 microseconds arrive as 100 seconds.
    EXPECT_EQ(sought->players.at(0).elapsedTimeMicros, 100e6);

    player->state.metadata.insert(QStringLiteral("xesam:title"), QStringLiteral("Second Song"));
    player->state.metadata.insert(QStringLiteral("mpris:trackid"),
                                  QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/fake/track2"))));
    player->announce({QStringLiteral("Metadata")});
    auto next = run.next();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->players.at(0).title, "Second Song");
    EXPECT_EQ(next->players.at(0).trackIdentifier, "/org/fake/track2");
}

TEST_F(NowPlayingAdapterTest, PlayersComeAndGoOnceEachAndTheLatestStarterIsTheDefault) {
    StreamRun run(bus.address(), true);
    // No player exists yet. Had the adapter waited for the first one, this would run out of time.
    const auto empty = run.next(2000);
    ASSERT_TRUE(empty) << "an empty list is written at once";
    EXPECT_TRUE(empty->players.empty());

    auto first = addPlayer(playerName);
    // Skips records that do not fit, since a new player may show up in more than one step.
    auto one = run.until([](const PlayerEvent& e) { return e.players.size() == 1; });
    ASSERT_TRUE(one);
    EXPECT_EQ(one->defaultPlayerID, id("fake-player"));

    // A second name of the same program is the same player: no new record.
    ASSERT_TRUE(first->claim(playerName + QStringLiteral(".instance4711")));
    // The second name has the same owner, so the list stays the same and half a second passes
    // without a line.
    EXPECT_FALSE(run.next(500));

    // Without a desktop entry a player is named after its bus name.
    auto second = addPlayer(QStringLiteral("org.mpris.MediaPlayer2.other.instance99"),
                            [](FakePlayerState& state) { state.desktopEntry.clear(); });
    auto two = run.until(
        [&](const PlayerEvent& e) { return e.players.size() == 2 && e.players[1].bundleIdentifier == "other"; });
    ASSERT_TRUE(two);
    EXPECT_EQ(two->players[0].bundleIdentifier, "fake-player");
    EXPECT_EQ(two->defaultPlayerID, id("other"));

    // Destroying the fake takes its name off the bus, as if the program had ended.
    second.reset();
    auto back = run.until([](const PlayerEvent& e) { return e.players.size() == 1; });
    ASSERT_TRUE(back);
    EXPECT_EQ(back->defaultPlayerID, id("fake-player"));
    EXPECT_TRUE(run.logs("player org.mpris.MediaPlayer2.other.instance99 left the bus")) << run.log;

    // Compares neighbours only: a line that repeats the one before it would tell the service
    // nothing, whereas an earlier state may well come back later. Starting at 1 keeps the first
    // comparison inside the list.
    for (std::size_t i = 1; i < run.lines.size(); ++i) EXPECT_NE(run.lines[i], run.lines[i - 1]);
}

TEST_F(NowPlayingAdapterTest, CommandsReachTheAddressedPlayer) {
    auto player = addPlayer(playerName);
    auto other = addPlayer(QStringLiteral("org.mpris.MediaPlayer2.other"),
                           [](FakePlayerState& state) { state.desktopEntry = QStringLiteral("other-player"); });

    // The three numbers arrive as PlayPause, Next and Previous, in the order they are sent,
    // because each command has ended before the next starts.
    EXPECT_EQ(command({"send", id("fake-player"), "2"}), 0);
    EXPECT_EQ(command({"send", id("fake-player"), "4"}), 0);
    EXPECT_EQ(command({"send", id("fake-player"), "5"}), 0);
    // Seconds on the command line become microseconds on the bus: 42.25 turns into 42250000.
    EXPECT_EQ(command({"seek", id("fake-player"), "42.25", "/org/fake/track1"}), 0);
    EXPECT_EQ(player->state.calls,
              (QStringList{"PlayPause", "Next", "Previous", "SetPosition /org/fake/track1 42250000"}));
    EXPECT_TRUE(other->state.calls.isEmpty());

    EXPECT_EQ(command({"seek", id("fake-player"), "10.0", "/org/fake/track9"}), 1) << "another track plays";
    EXPECT_EQ(command({"seek", id("fake-player"), "10.0", ""}), 1) << "the track has an id now";
    EXPECT_EQ(command({"send", "1:fake-player", "2"}), 1) << "no such player";
    EXPECT_EQ(command({"send", id("nobody"), "2"}), 1);
    // None of the four refused commands got through to the player: its list still holds the four
    // calls from above.
    EXPECT_EQ(player->state.calls.size(), 4);

    // A player without track ids is moved relative to where it is.
    other->state.metadata.remove(QStringLiteral("mpris:trackid"));
    // SetPosition needs a track id, so the distance is sent instead: from 30 to 40 seconds is a
    // Seek by 10000000 microseconds.
    EXPECT_EQ(command({"seek", id("other-player"), "40.0", ""}), 0);
    EXPECT_EQ(other->state.calls, QStringList{"Seek 10000000"});

    // No signal is needed, since the next command is a new process that asks for the state itself.
    player->state.canSeek = false;
    EXPECT_EQ(command({"seek", id("fake-player"), "10.0", "/org/fake/track1"}), 1);
}

TEST_F(NowPlayingAdapterTest, InvalidArgumentsAreRefusedBeforeAnythingIsAsked) {
    auto player = addPlayer(playerName);
    // Status 2 means that the arguments themselves are malformed, while 1 is for a proper request
    // that cannot be met. 2147483648 is one more than a signed 32-bit number holds, and 1e400 is
    // too large for a double. Of the track ids, a D-Bus path must begin with a slash, has no empty
    // part and no slash at the end, and uses only letters, digits and underscores.
    const std::vector<std::vector<std::string>> invalid = {
        {},
        {"bogus"},
        {"send"},
        {"send", id("fake-player"), "3"},
        {"send", id("fake-player"), "02x"},
        {"send", "0:fake-player", "2"},
        {"send", "2147483648:fake-player", "2"},
        {"send", "abc:fake-player", "2"},
        {"send", std::to_string(::getpid()) + ":", "2"},
        {"seek", id("fake-player"), "-1", "/org/fake/track1"},
        {"seek", id("fake-player"), "nan", "/org/fake/track1"},
        {"seek", id("fake-player"), "1e400", "/org/fake/track1"},
        {"seek", id("fake-player"), "10", "org/fake"},
        {"seek", id("fake-player"), "10", "/org//fake"},
        {"seek", id("fake-player"), "10", "/org/fake/"},
        {"seek", id("fake-player"), "10", "/org/fa-ke"},
        {"seek", id("fake-player"), "10", "$(touch /tmp/x)"},
        {"stream", "extra"},
    };
    for (const auto& arguments : invalid) {
        // Names the failing case in the message, since all of them share one check.
        std::string label;
        for (const auto& a : arguments) label += a + " ";
        EXPECT_EQ(command(arguments), 2) << label;
    }
    // A player that could have carried out the commands was there throughout and was not called.
    EXPECT_TRUE(player->state.calls.isEmpty());
}

TEST_F(NowPlayingAdapterTest, StaysIdleWhileNothingChanges) {
    auto player = addPlayer(playerName);
    StreamRun run(bus.address());
    ASSERT_TRUE(run.next());
    // Measured after the first record, so the cost of starting up is not counted.
    const long before = cpuTicks(run.child().pid());
    EXPECT_FALSE(run.next(1500)) << "nothing changed, nothing written";
    // Two ticks are 20 ms at the usual 100 ticks a second; an adapter that polled in a tight loop
    // for the 1.5 seconds would use far more.
    EXPECT_LE(cpuTicks(run.child().pid()) - before, 2);
}

TEST_F(NowPlayingAdapterTest, APlayerFloodingItsSignalsReachesTheAppTenTimesASecondAtMost) {
    // Some players resend their position thousands of times a second.
    auto player = addPlayer(playerName);
    StreamRun run(bus.address());
    ASSERT_TRUE(run.next());
    qlonglong position = 30'000'000;
    int arrivals = 0;
    std::optional<PlayerEvent> latest;
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(1500)) {
        // Each round sends 20 signals of 1 ms of song apiece, far faster than records may come
        // out.
        for (int i = 0; i < 20; ++i) {
            position += 1000;
            player->seeked(position);
        }
        // Keeps the readable position in step with the last signal, so the adapter gets the same
        // value whichever of the two it uses.
        player->state.position = position;
        player->announce({QStringLiteral("PlaybackStatus")});
        QCoreApplication::processEvents();  // the fake answers the adapter's position reads
        // Takes out whatever has arrived without waiting for more, so the flood goes on while the
        // records are counted.
        while (auto event = run.next(0)) {
            ++arrivals;
            latest = std::move(event);
        }
    }
    // One record each 100 ms at most (gathered for 40 ms, they would be 37).
    EXPECT_GE(arrivals, 5) << "the player's changes still arrive while it floods";
    // 1500 ms hold 15 gaps of 100 ms; the other two allow for the first record and for timing.
    EXPECT_LE(arrivals, 17);

    // Once the flood ends, the latest position arrives.
    while (auto event = run.next(500)) latest = std::move(event);
    ASSERT_TRUE(latest && !latest->players.empty());
    // However many signals were dropped on the way, the last one must not be. If it was written
    // during the flood already, latest holds it from there.
    EXPECT_EQ(latest->players[0].elapsedTimeMicros, static_cast<double>(position));
}

TEST_F(NowPlayingAdapterTest, EndsWhenItsOutputOrTheBusGoesAway) {
    // Our own pipe, so that the test can close its reading end.
    int fds[2];
    // O_CLOEXEC keeps the adapter from inheriting the reading end. Otherwise it would itself count
    // as a reader, and closing ours would not break the pipe.
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy made by dup2 does not carry the close-on-exec mark, so the adapter keeps its
    // standard output.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    auto environment = environmentWithBus(bus.address());
    std::vector<char*> envp;
    // These pointers lead into the strings of environment, which must stay alive and unchanged
    // until the process has been started. The list has to end with a null pointer.
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = build_paths::built("src/perchlight-nowplaying"), mode = "stream";
    char* argv[] = {program.data(), mode.data(), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    char first[256];
    pollfd readable{fds[0], POLLIN, 0};
    // Waiting for the first output makes sure that the adapter is up and running before its reader
    // goes away.
    ASSERT_EQ(::poll(&readable, 1, 5000), 1);
    // Part of the record is enough, because only its arrival matters. No player is on the bus, so
    // the adapter has nothing further to write and cannot learn of the closed pipe from a failed
    // write.
    EXPECT_GT(::read(fds[0], first, sizeof first), 0);
    ::close(fds[0]);
    int status = 0;
    // With WNOHANG the call returns at once, and it yields the process number only when the
    // adapter has ended. That also collects the process, so the kill below is for the other case
    // only.
    const bool ended = waitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 5000);
    EXPECT_TRUE(ended) << "the adapter noticed its reader was gone without writing";
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }

    // Second half: a new adapter whose output is still being read loses its bus instead.
    StreamRun run(bus.address());
    ASSERT_TRUE(run.next());
    bus.shutDown();
    EXPECT_TRUE(waitUntil([&] { return run.child().tryWait().has_value(); }, 5000));
}

// The whole road: a player on the bus, the adapter, the service.
TEST_F(NowPlayingAdapterTest, TheServiceShowsAndControlsARealPlayer) {
    const std::string art = folder.path() + "/cover.jpg";
    ASSERT_TRUE(filledImage(512, 512, QColor(220, 40, 40)).save(QString::fromStdString(art), "JPEG"));
    auto player = addPlayer(playerName, [&](FakePlayerState& state) {
        state.metadata.insert(QStringLiteral("mpris:artUrl"),
                              QUrl::fromLocalFile(QString::fromStdString(art)).toString());
    });
    // The service starts the adapter and its commands with its own environment.
    struct BusAddressForChildren {
        // Initialised before the constructor's body runs, so it holds the old address when the
        // body overwrites it. The destructor puts it back at the end of the test.
        QByteArray previous = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        explicit BusAddressForChildren(const std::string& address) {
            qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray::fromStdString(address));
        }
        ~BusAddressForChildren() { qputenv("DBUS_SESSION_BUS_ADDRESS", previous); }
    } busForChildren(bus.address());
    // Only the adapter's location is set; the clock, the scheduler and the rest keep their
    // defaults, so real time passes here.
    NowPlayingEnvironment environment;
    environment.locateAdapter = [] {
        return std::optional<std::string>(build_paths::built("src/perchlight-nowplaying"));
    };
    // Declared after the bus address and thus destroyed before it is put back.
    NowPlayingService service(std::move(environment));
    service.start();
    // The record and its picture may arrive at different times, so both are awaited.
    ASSERT_TRUE(waitUntil([&] { return service.snapshot().has_value() && !service.artwork().isNull(); }))
        << static_cast<int>(service.connection().state) << " " << service.connection().message << " "
        << service.snapshot().has_value();

    const PlaybackSnapshot shown = *service.snapshot();
    EXPECT_EQ(shown.title, "Harbour Lights");
    EXPECT_EQ(shown.artist, "Ada, Ben");
    // The song is playing, so the position has moved on a little from 30 by the time it is
    // checked.
    EXPECT_NEAR(shown.position(Date::now()), 30, 2);
    EXPECT_EQ(service.artwork().size(), QSize(256, 256));
    // JPEG does not keep colours exactly, hence the wider margin.
    EXPECT_NEAR(service.tint().red(), 220, 10);
    EXPECT_EQ(shown.controlRoute(), PlayerControlRoute::system());

    // Each command is awaited at the player before the next is sent, which fixes the order of the
    // calls compared at the end.
    service.send(MediaCommand::togglePlayPause);
    ASSERT_TRUE(waitUntil([&] { return player->state.calls.size() == 1; }));
    service.send(MediaCommand::next);
    ASSERT_TRUE(waitUntil([&] { return player->state.calls.size() == 2; }));
    service.send(MediaCommand::previous);
    ASSERT_TRUE(waitUntil([&] { return player->state.calls.size() == 3; }));
    std::optional<bool> sought;
    // Passes the item that was shown, as the service refuses a seek meant for another one; 42
    // seconds reach the player as 42000000.
    ASSERT_TRUE(service.seekTo(42, shown, [&](bool ok) { sought = ok; }));
    ASSERT_TRUE(waitUntil([&] { return sought.has_value(); }));
    EXPECT_EQ(sought, true);
    EXPECT_EQ(player->state.calls,
              (QStringList{"PlayPause", "Next", "Previous", "SetPosition /org/fake/track1 42000000"}));
    EXPECT_EQ(service.commandError(), std::nullopt);
    service.stop();
}
