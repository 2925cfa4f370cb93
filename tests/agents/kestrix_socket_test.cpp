/*
 * Checks how KestrixSocket sends a request line and reads a reply line over a Unix socket, and how
 * it reports failure. Tests start a server whose handler behaves in one particular way, run an
 * exchange against it, and compare the reply or error code, often with the time taken. A recurring
 * question is whether the request may have reached the server: failures before sending must say
 * no, later ones yes. The last two tests ask the same of several requests sent together.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "agents/kestrix_socket.h"
#include "temporary_folder.h"
#include "unix_socket_server.h"

using namespace perchlight;
namespace fs = std::filesystem;

namespace {

using Steady = std::chrono::steady_clock;

// The steady clock is used because a change of the system time would distort the timing bounds.
double secondsSince(Steady::time_point start) { return std::chrono::duration<double>(Steady::now() - start).count(); }

// Holds either a reply or an error code. deliveryPossible is only filled in along with a code and
// stays false after a reply.
struct SocketOutcome {
    std::optional<std::string> reply;
    std::optional<KestrixError::Code> code;
    bool deliveryPossible = false;
    double seconds = 0;
};

// Runs one exchange and turns a KestrixTransportFailure into a value, so tests can compare
// failures like replies. Other exceptions pass through and fail the test. The time is taken on
// both paths.
SocketOutcome runExchange(const std::string& path, double timeout = 2, const std::string& request = "{\"id\":\"1\"}",
                          KestrixCancellation cancellation = {}) {
    SocketOutcome outcome;
    const auto start = Steady::now();
    try {
        outcome.reply = KestrixSocket(timeout).exchange(request, path, cancellation);
    } catch (const KestrixTransportFailure& failure) {
        outcome.code = failure.cause().code();
        outcome.deliveryPossible = failure.deliveryPossible();
    }
    outcome.seconds = secondsSince(start);
    return outcome;
}

// Answers every request by writing `answer` (already framed) in one go.
UnixSocketServer::Handler answering(std::string answer) {
    // Captures the text by value, because the handler runs long after this function has returned.
    return [answer](int fd, const std::atomic<bool>& stopping) {
        UnixSocketServer::readLine(fd, stopping);
        UnixSocketServer::writeAll(fd, answer);
    };
}

// Gives each test a folder of its own, so socket names can repeat between tests. The folder is a
// fixture member and so outlives the servers that a test body creates in it.
class KestrixSocketTest : public ::testing::Test {
protected:
    std::string socketPath(const std::string& name = "kestrix.sock") const { return folder.path() + "/" + name; }
    TemporaryFolder folder;
};

}  // namespace

TEST_F(KestrixSocketTest, ExchangesOneLinePerConnection) {
    std::string received;
    // `received` is written on the server's side before the reply goes out, so it is set once the
    // client has that reply.
    UnixSocketServer server(socketPath(), [&](int fd, const std::atomic<bool>& stopping) {
        received = UnixSocketServer::readLine(fd, stopping);
        UnixSocketServer::writeAll(fd, "{\"id\":\"1\",\"result\":{}}\n");
    });
    ASSERT_TRUE(server.ok()) << server.error();
    EXPECT_EQ(runExchange(socketPath()).reply, "{\"id\":\"1\",\"result\":{}}");
    // The client adds the line feed to the request and strips it from the reply.
    EXPECT_EQ(received, "{\"id\":\"1\"}\n");
    EXPECT_EQ(runExchange(socketPath()).reply, "{\"id\":\"1\",\"result\":{}}");
    EXPECT_EQ(server.connections(), 2);
}

// A reply ends at its first line feed and whatever follows is dropped. A line feed in first place
// therefore gives an empty reply, which is still a success and not an error.
TEST_F(KestrixSocketTest, FramingOfReplies) {
    const struct {
        const char* name;
        UnixSocketServer::Handler handler;
        std::string expected;
    } cases[] = {
        {"two lines at once", answering("{\"a\":1}\n{\"b\":2}\n"), "{\"a\":1}"},
        {"line feed first", answering("\n{\"a\":1}\n"), ""},
        {"in pieces",
         [](int fd, const std::atomic<bool>& stopping) {
             UnixSocketServer::readLine(fd, stopping);
             // The first three pieces join to {"a":1}. The line feed opens the fourth, so "rest"
             // must not show up in the reply.
             for (const char* piece : {"{\"a\"", ":", "1}", "\nrest"}) {
                 UnixSocketServer::writeAll(fd, piece);
                 // The pause makes it likely that the client reads the pieces one by one and has
                 // to put them together.
                 std::this_thread::sleep_for(std::chrono::milliseconds(15));
             }
         },
         "{\"a\":1}"},
    };
    for (const auto& c : cases) {
        // The first four characters differ between the cases ("two ", "line", "in p"), which gives
        // each server its own short path.
        const std::string path = socketPath(std::string(c.name).substr(0, 4) + ".sock");
        UnixSocketServer server(path, c.handler);
        ASSERT_TRUE(server.ok()) << server.error();
        const auto outcome = runExchange(path);
        EXPECT_EQ(outcome.reply, c.expected) << c.name;
    }
}

// The connection stays open without an answer, so only the client's own time limit can end the
// wait. The lower bounds lie just under the limit (0.29 for 0.3) to allow for rounding, and the
// upper ones leave room for a busy machine.
TEST_F(KestrixSocketTest, ServerThatNeverAnswersTimesOutAfterDelivery) {
    UnixSocketServer server(
        socketPath(), [](int fd, const std::atomic<bool>& stopping) { UnixSocketServer::holdOpen(fd, stopping); });
    ASSERT_TRUE(server.ok());
    auto outcome = runExchange(socketPath(), 0.3);
    EXPECT_EQ(outcome.code, KestrixError::timeout);
    EXPECT_TRUE(outcome.deliveryPossible);
    EXPECT_GE(outcome.seconds, 0.29);
    EXPECT_LT(outcome.seconds, 1.0);

    outcome = runExchange(socketPath(), 0);  // still allows a tenth of a second
    EXPECT_EQ(outcome.code, KestrixError::timeout);
    EXPECT_GE(outcome.seconds, 0.09);
    EXPECT_LT(outcome.seconds, 0.6);
}

// A connection closed without a reply is reported at once as unavailable, not as a timeout. The
// request had been read by then, so delivery has to count as possible.
TEST_F(KestrixSocketTest, ServerThatClosesAfterReadingIsUnavailableAfterDelivery) {
    UnixSocketServer server(
        socketPath(), [](int fd, const std::atomic<bool>& stopping) { UnixSocketServer::readLine(fd, stopping); });
    ASSERT_TRUE(server.ok());
    const auto outcome = runExchange(socketPath());
    EXPECT_EQ(outcome.code, KestrixError::unavailable);
    EXPECT_TRUE(outcome.deliveryPossible);
}

// Writing to a closed peer raises SIGPIPE, whose default action would end the whole test process.
// Getting as far as the check already shows that the signal was held back.
TEST_F(KestrixSocketTest, ServerThatClosesBeforeReadingRaisesNoBrokenPipeSignal) {
    UnixSocketServer server(socketPath(), [](int, const std::atomic<bool>&) {});
    ASSERT_TRUE(server.ok());
    // Far larger than the socket buffer, so the write meets a closed peer.
    const auto outcome = runExchange(socketPath(), 2, std::string(8 * 1024 * 1024, 'x'));
    EXPECT_EQ(outcome.code, KestrixError::unavailable);
}

// The limit applies to the bytes received, even if a line feed follows. cap + 10 characters and a
// line feed are refused although the line is complete, while cap - 1 characters and a line feed
// come to exactly cap bytes and pass.
TEST_F(KestrixSocketTest, RepliesPastTheCapAreTooLarge) {
    const std::size_t cap = KestrixSocket::replyLimit;
    const struct {
        const char* name;
        std::string reply;
        bool accepted;
    } cases[] = {
        {"flood without line feed", std::string(cap + 50000, 'x'), false},
        {"line feed in the chunk that passes the cap", std::string(cap + 10, 'x') + "\n", false},
        {"just under the cap", std::string(cap - 1, 'x') + "\n", true},
    };
    for (const auto& c : cases) {
        // The three replies differ in size, so the size serves as a unique socket name.
        const std::string path = socketPath(std::to_string(c.reply.size()) + ".sock");
        UnixSocketServer server(path, [&](int fd, const std::atomic<bool>& stopping) {
            UnixSocketServer::readLine(fd, stopping);
            UnixSocketServer::writeAll(fd, c.reply);
            // Keeps the connection open after the flood, so the error comes from the size and not
            // from the server closing.
            UnixSocketServer::holdOpen(fd, stopping);
        });
        ASSERT_TRUE(server.ok());
        const auto outcome = runExchange(path, 5);
        if (c.accepted) {
            ASSERT_TRUE(outcome.reply) << c.name;
            // One less than the cap, since the line feed is not part of the reply.
            EXPECT_EQ(outcome.reply->size(), cap - 1);
        } else {
            EXPECT_EQ(outcome.code, KestrixError::outputTooLarge) << c.name;
            EXPECT_TRUE(outcome.deliveryPossible);
        }
    }
}

// Two kinds of refusal: a path of the wrong sort is invalidSocket, while one where no server
// answers is unavailable. In both cases nothing was sent, so a caller may try again without the
// request being carried out twice.
TEST_F(KestrixSocketTest, RefusesWhatIsNotThisUsersSocket) {
    UnixSocketServer server(socketPath(), answering("{}\n"));
    ASSERT_TRUE(server.ok());
    const std::string plain = socketPath("plain");
    std::ofstream(plain) << "x";
    const std::string link = socketPath("link.sock");
    // The link leads to the live server, so following it would succeed. The refusal has to come
    // from looking at the link itself.
    fs::create_symlink(socketPath(), link);
    // Bound, but nobody listens any more.
    const std::string stale = socketPath("stale.sock");
    { UnixSocketServer gone(stale, answering("{}\n")); }

    const struct {
        std::string path;
        KestrixError::Code code;
    } cases[] = {
        {plain, KestrixError::invalidSocket},
        {link, KestrixError::invalidSocket},
        {"relative/kestrix.sock", KestrixError::invalidSocket},
        {socketPath("missing.sock"), KestrixError::unavailable},
        {stale, KestrixError::unavailable},
    };
    for (const auto& c : cases) {
        const auto outcome = runExchange(c.path);
        EXPECT_EQ(outcome.code, c.code) << c.path;
        EXPECT_FALSE(outcome.deliveryPossible) << c.path;
    }
    // No case reached the live server, not even the link to it. The exchange after this shows that
    // the server was working all along.
    EXPECT_EQ(server.connections(), 0);
    EXPECT_EQ(runExchange(socketPath()).reply, "{}");
}

TEST_F(KestrixSocketTest, RefusesSocketsOfOtherUsers) {
    if (::getuid() != 0) GTEST_SKIP() << "needs root to hand a socket to another user";
    constexpr uid_t nobody = 65534;

    // A socket file that belongs to someone else.
    UnixSocketServer foreign(socketPath("foreign.sock"), answering("{}\n"));
    ASSERT_TRUE(foreign.ok());
    // Root may connect to this socket whatever its owner, so the refusal can only come from the
    // ownership check.
    ASSERT_EQ(::chown(socketPath("foreign.sock").c_str(), nobody, nobody), 0);
    EXPECT_EQ(runExchange(socketPath("foreign.sock")).code, KestrixError::invalidSocket);

    // Our own socket file, but served by a process of another user.
    const std::string path = socketPath("peer.sock");
    // The child plays a server under another user. It leaves through _exit, which skips the exit
    // handlers and buffered output it inherited from the test process.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address was zeroed, which supplies the terminating zero after the copied path.
        std::memcpy(address.sun_path, path.data(), path.size());
        // Binding comes before the change of user, so that the socket file belongs to root like
        // the test.
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ::_exit(1);
        // The group has to go first: after setuid the process may no longer change it.
        if (::setgid(nobody) != 0 || ::setuid(nobody) != 0) ::_exit(2);
        // Linux records the credentials a client sees at listen(), so this must follow setuid.
        // Called earlier, it would present root as the peer.
        if (::listen(fd, 4) != 0) ::_exit(3);
        for (;;) ::pause();
    }
    struct stat info {};
    // Waits up to a second (200 times 5 ms) for the child to bind. The file appears before
    // listen(), hence the further pause below.
    for (int i = 0; i < 200 && ::lstat(path.c_str(), &info) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // past listen()
    // The outcome is stored and checked only after the child has been killed and reaped.
    const auto outcome = runExchange(path);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // The file belongs to the test's own user, so the refusal rests on the peer's credentials.
    EXPECT_EQ(info.st_uid, 0u);
    EXPECT_EQ(outcome.code, KestrixError::invalidSocket);
    EXPECT_FALSE(outcome.deliveryPossible);
}

TEST_F(KestrixSocketTest, PathLengthFollowsTheAddressLimit) {
    // sun_path holds 108 bytes with the terminating zero: 107 bytes of path.
    std::string deep = folder.path();
    // Each round adds 11 characters, so a start below 80 ends between 80 and 90. From 20 it takes
    // six rounds to 86, which leaves 107 - 86 - 1 = 20 characters for the file name.
    while (deep.size() < 80) {
        deep += "/dddddddddd";
        fs::create_directory(deep);
    }
    const std::string longest = deep + "/" + std::string(107 - deep.size() - 1, 's');
    ASSERT_EQ(longest.size(), 107u);
    UnixSocketServer server(longest, answering("{\"ok\":1}\n"));
    ASSERT_TRUE(server.ok()) << server.error();
    EXPECT_EQ(runExchange(longest).reply, "{\"ok\":1}");

    // A socket file one byte longer can exist (moved there), but cannot be addressed.
    const std::string tooLong = longest + "x";
    // The server keeps listening on the renamed file, so the 108-byte path is the only thing that
    // changed.
    ASSERT_EQ(::rename(longest.c_str(), tooLong.c_str()), 0);
    EXPECT_EQ(runExchange(tooLong).code, KestrixError::invalidSocket);
}

// Cancelling beforehand stops the exchange before anything is sent. Cancelling during the wait
// leaves open whether the server acted, so delivery counts as possible.
TEST_F(KestrixSocketTest, CancellationBeforeAndDuringTheExchange) {
    UnixSocketServer server(
        socketPath(), [](int fd, const std::atomic<bool>& stopping) { UnixSocketServer::holdOpen(fd, stopping); });
    ASSERT_TRUE(server.ok());

    KestrixCancellation early;
    early.cancel();
    auto outcome = runExchange(socketPath(), 5, "{}", early);
    EXPECT_EQ(outcome.code, KestrixError::cancelled);
    EXPECT_FALSE(outcome.deliveryPossible);

    KestrixCancellation late;
    // The thread cancels its own copy and the exchange sees it: copies of a KestrixCancellation
    // share one state.
    std::thread canceller([late] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        late.cancel();
    });
    outcome = runExchange(socketPath(), 5, "{}", late);
    canceller.join();
    EXPECT_EQ(outcome.code, KestrixError::cancelled);
    EXPECT_TRUE(outcome.deliveryPossible);
    // Well under the limit of 5 seconds, so it was the cancellation that ended the wait.
    EXPECT_LT(outcome.seconds, 1.0);
}

TEST_F(KestrixSocketTest, PeerProcessIDComesFromTheCredentials) {
    UnixSocketServer server(socketPath(), [](int, const std::atomic<bool>&) {});
    ASSERT_TRUE(server.ok());
    KestrixSocket socket(1);
    // Server and client are one process here, so the peer's id is the test's own. No request is
    // sent for it.
    EXPECT_EQ(socket.peerProcessID(socketPath(), {}), ::getpid());
    try {
        socket.peerProcessID(socketPath("missing.sock"), {});
        ADD_FAILURE() << "connected to a missing socket";
    } catch (const KestrixError& error) {
        EXPECT_EQ(error.code(), KestrixError::unavailable);
    }
}

TEST_F(KestrixSocketTest, RequestsSentTogetherEachHaveTheirConnectionAndOutcome) {
    // Echoes each line back; "close" is read and left unanswered.
    UnixSocketServer server(socketPath(), [](int fd, const std::atomic<bool>& stopping) {
        const std::string line = UnixSocketServer::readLine(fd, stopping);
        // The line still ends in the line feed that the client added, so the comparison includes
        // it.
        if (line != "close\n") UnixSocketServer::writeAll(fd, line);
    });
    ASSERT_TRUE(server.ok()) << server.error();
    // Outcomes come back in the order of the requests. The failure in the middle takes neither
    // neighbour down with it.
    const auto outcomes = KestrixSocket(2).exchangeTogether({"first", "close", "third"}, socketPath(), {});
    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_EQ(outcomes[0].reply, "first");
    EXPECT_FALSE(outcomes[0].failure);
    ASSERT_TRUE(outcomes[1].failure);
    EXPECT_EQ(outcomes[1].failure->cause().code(), KestrixError::unavailable);
    EXPECT_TRUE(outcomes[1].failure->deliveryPossible());
    EXPECT_EQ(outcomes[2].reply, "third");
    EXPECT_EQ(server.connections(), 3);

    // A socket that is not there fails every request, none delivered.
    for (const auto& outcome : KestrixSocket(2).exchangeTogether({"a", "b"}, socketPath("missing.sock"), {})) {
        ASSERT_TRUE(outcome.failure);
        EXPECT_EQ(outcome.failure->cause().code(), KestrixError::unavailable);
        EXPECT_FALSE(outcome.failure->deliveryPossible());
    }
}

// Neither request is ever answered, so the call can only end through the cancellation or the time
// limit. Each request still gets an outcome of its own.
TEST_F(KestrixSocketTest, RequestsSentTogetherStopAtCancellationAndTheDeadline) {
    UnixSocketServer server(
        socketPath(), [](int fd, const std::atomic<bool>& stopping) { UnixSocketServer::holdOpen(fd, stopping); });
    ASSERT_TRUE(server.ok());
    KestrixCancellation late;
    std::thread canceller([late] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        late.cancel();
    });
    auto start = Steady::now();
    auto outcomes = KestrixSocket(5).exchangeTogether({"{}", "{}"}, socketPath(), late);
    canceller.join();
    // Cancelled after 150 ms, far from the limit of 5 seconds.
    EXPECT_LT(secondsSince(start), 1.0);
    for (const auto& outcome : outcomes) {
        ASSERT_TRUE(outcome.failure);
        EXPECT_EQ(outcome.failure->cause().code(), KestrixError::cancelled);
        EXPECT_TRUE(outcome.failure->deliveryPossible());
    }

    start = Steady::now();
    outcomes = KestrixSocket(0.3).exchangeTogether({"{}", "{}"}, socketPath(), {});
    EXPECT_LT(secondsSince(start), 1.5);
    for (const auto& outcome : outcomes) {
        ASSERT_TRUE(outcome.failure);
        EXPECT_EQ(outcome.failure->cause().code(), KestrixError::timeout);
    }
}
