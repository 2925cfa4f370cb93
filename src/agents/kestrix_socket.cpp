/*
 * Sends one-line requests to a server over a Unix-domain socket and returns its one-line replies,
 * with one deadline covering connecting, writing and reading. Both exchange calls and the process
 * id lookup go through connect, which checks the socket file and the peer before a byte is sent. A
 * single exchange blocks in waitFor before each send or read, while the joint one keeps a state
 * per request and polls the unfinished ones together. Sockets are non-blocking, so waiting happens
 * in poll, in short slices between checks for cancellation and timeout. Failures of an exchange
 * carry a flag telling whether request bytes had already been sent.
 */
#include "agents/kestrix_socket.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "agents/agents_log.h"
#include "platform/file_descriptor.h"

namespace perchlight {

namespace {

using Clock = std::chrono::steady_clock;  // CLOCK_MONOTONIC

// A socket step that failed with `errorNumber`: the cause goes to the debug
// log (the service warns once per outage), the caller gets the user's error.
KestrixError kestrixSocketFailure(const char* step, int errorNumber) {
    qCDebug(agentsLog()) << "Kestrix socket:" << step
                         << "failed:" << QString::fromLocal8Bit(std::strerror(errorNumber));
    // Whatever the errno, the caller sees the same `unavailable`, so the number survives only in
    // the log line above.
    return KestrixError(KestrixError::unavailable);
}

// For an end of stream, where the call returns 0 and leaves errno unset. Logging strerror there
// would show the cause of some earlier, unrelated failure.
KestrixError kestrixSocketClosed(const char* step) {
    qCDebug(agentsLog()) << "Kestrix socket:" << step << "failed: the server closed the connection";
    return KestrixError(KestrixError::unavailable);
}

// Turns a timeout in seconds into a fixed point in time, so that several waits share one budget
// instead of each starting afresh. The floor of 0.1 leaves a zero or negative timeout a short
// chance: 0 gives 0.1 s, 3 stays 3 s.
Clock::time_point deadlineAfter(double timeout) {
    const double seconds = std::max(timeout, 0.1);
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// Waits in slices of at most 100 ms so that cancellation and the deadline
// are seen promptly.
void waitFor(int fd, short events, const KestrixCancellation& cancellation, Clock::time_point deadline) {
    while (true) {
        checkKestrixCancellation(cancellation);
        const auto remaining = std::chrono::duration<double, std::milli>(deadline - Clock::now()).count();
        if (remaining <= 0) throw KestrixError(KestrixError::timeout);
        // The lower bound matters near the end: 0.4 ms left would be cut to 0 and make poll return
        // at once, spinning until the deadline. It waits 1 ms instead, while 2500 ms left gives a
        // slice of 100.
        const int slice = static_cast<int>(std::clamp(remaining, 1.0, 100.0));
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, slice);
        if (ready > 0) {
            // Hang-up can be reported together with POLLIN when a server answers and closes at
            // once. Testing the wanted event first lets the caller still read that reply.
            if (entry.revents & events) return;
            throw kestrixSocketClosed("waiting");  // an error or hang-up alone
        }
        // An interrupted poll and a slice that ran out both go round again, back through the two
        // checks at the top.
        if (ready < 0 && errno != EINTR) throw kestrixSocketFailure("poll", errno);
    }
}

// Connects to a socket file that this user owns, served by this user.
// The descriptor is owned by `holder` from the moment it exists.
ucred connect(const std::string& path, const KestrixCancellation& cancellation, Clock::time_point deadline,
              FileDescriptor& holder) {
    // Checked here as well because a local connect often completes at once and then never reaches
    // waitFor.
    checkKestrixCancellation(cancellation);
    if (path.empty() || path.front() != '/') throw KestrixError(KestrixError::invalidSocket);
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) throw kestrixSocketFailure("finding the socket file", errno);
    // lstat does not follow a final link, so a link to a socket is refused here.
    if (!S_ISSOCK(info.st_mode) || info.st_uid != ::getuid()) throw KestrixError(KestrixError::invalidSocket);

    sockaddr_un address{};
    // The extra 1 is for the terminating zero, which the zeroed `address` supplies after the copy.
    // With the 108-byte sun_path of Linux, a path of 107 bytes fits and one of 108 is refused
    // rather than cut short.
    if (path.size() + 1 > sizeof(address.sun_path)) throw KestrixError(KestrixError::invalidSocket);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) throw kestrixSocketFailure("socket", errno);
    holder = FileDescriptor(fd);

    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // After EINTR the connection attempt goes on in the background, just as after EINPROGRESS,
        // so both wait for the result instead of calling connect again.
        if (errno != EINPROGRESS && errno != EINTR) throw kestrixSocketFailure("connect", errno);
        waitFor(fd, POLLOUT, cancellation, deadline);
        // A socket turns writable when the attempt ends, whether it succeeded or not. SO_ERROR
        // holds the outcome, with 0 meaning connected; errno says nothing about it here.
        int pending = 0;
        socklen_t length = sizeof pending;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &pending, &length) != 0)
            throw kestrixSocketFailure("connect", errno);
        if (pending != 0) throw kestrixSocketFailure("connect", pending);
    }

    // The owner of the file does not tell who is listening on it. The kernel's peer credentials
    // do, so a server run by another user is refused even when the file belongs to this one.
    ucred peer{};
    socklen_t length = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || length != sizeof peer ||
        peer.uid != ::getuid())
        throw KestrixError(KestrixError::invalidSocket);
    return peer;
}

}  // namespace

std::string KestrixSocket::exchange(const std::string& request, const std::string& endpoint,
                                    const KestrixCancellation& cancellation) const {
    // Taken once, before connecting: if connecting uses 1 s of a 3 s timeout, writing and reading
    // have 2 s left between them.
    const auto deadline = deadlineAfter(timeout_);
    FileDescriptor descriptor;
    try {
        connect(endpoint, cancellation, deadline, descriptor);
    } catch (const KestrixError& error) {
        // Nothing has been written while connecting, so the flag is false by definition.
        throw KestrixTransportFailure(error, false);
    }
    const int fd = descriptor.get();

    // Set as soon as the kernel accepts the first bytes, not when the whole line is out. From then
    // on a failure can no longer promise that the server received nothing.
    bool delivered = false;
    try {
        // The line feed ends the request, so `request` must not contain one of its own.
        const std::string line = request + '\n';
        std::size_t written = 0;
        while (written < line.size()) {
            waitFor(fd, POLLOUT, cancellation, deadline);
            // MSG_NOSIGNAL: a closed peer is an error here, never a SIGPIPE.
            const ssize_t count = ::send(fd, line.data() + written, line.size() - written, MSG_NOSIGNAL);
            if (count > 0) {
                // A send may take only part of the line. If 6000 of 10000 bytes go out, the next
                // turn waits again and sends the other 4000 from offset 6000.
                written += static_cast<std::size_t>(count);
                delivered = true;
            } else if (count == 0) {
                throw kestrixSocketClosed("send");
            } else if (errno != EINTR && errno != EAGAIN) {
                throw kestrixSocketFailure("send", errno);
            }
        }

        std::string reply;
        char buffer[8192];
        while (true) {
            waitFor(fd, POLLIN, cancellation, deadline);
            const ssize_t count = ::read(fd, buffer, sizeof buffer);
            if (count > 0) {
                // Earlier chunks are known to hold no line feed, so the search covers only the new
                // bytes and a long reply is not scanned again for every chunk.
                const std::size_t searchFrom = reply.size();
                reply.append(buffer, static_cast<std::size_t>(count));
                // Checked after each chunk, so a server that never ends its line can make the
                // reply grow by at most one buffer past the limit.
                if (reply.size() > replyLimit) throw KestrixError(KestrixError::outputTooLarge);
                const auto lineFeed = reply.find('\n', searchFrom);
                if (lineFeed != std::string::npos) {
                    // Drops the line feed and whatever followed it in the same chunk: "ok\nrest"
                    // becomes "ok".
                    reply.resize(lineFeed);
                    return reply;
                }
            } else if (count == 0) {
                throw kestrixSocketClosed("reading the reply");  // closed before a whole line came
            } else if (errno != EINTR && errno != EAGAIN) {
                throw kestrixSocketFailure("reading the reply", errno);
            }
        }
    } catch (const KestrixError& error) {
        throw KestrixTransportFailure(error, delivered);
    }
}

// Failures are stored per request rather than thrown, and outcomes[i] belongs to requests[i]
// whatever order the replies come in. An empty list opens no connection and returns an empty
// result.
std::vector<KestrixTransport::Outcome> KestrixSocket::exchangeTogether(const std::vector<std::string>& requests,
                                                                       const std::string& endpoint,
                                                                       const KestrixCancellation& cancellation) const {
    const auto deadline = deadlineAfter(timeout_);
    struct Exchange {
        FileDescriptor descriptor;
        std::string line;
        std::size_t written = 0;
        std::string reply;
        bool delivered = false;
        bool done = false;
    };
    std::vector<Outcome> outcomes(requests.size());
    std::vector<Exchange> exchanges(requests.size());
    // Ends one exchange without touching the others. Marking it done keeps it out of later polls,
    // which matters because its descriptor is given up here.
    const auto fail = [&](std::size_t i, const KestrixError& error) {
        outcomes[i].failure = KestrixTransportFailure(error, exchanges[i].delivered);
        exchanges[i].done = true;
        exchanges[i].descriptor = FileDescriptor();
    };
    // Connections are opened one after another and draw on the same deadline. One that fails is
    // recorded and the loop carries on with the next request.
    for (std::size_t i = 0; i < requests.size(); ++i) {
        exchanges[i].line = requests[i] + '\n';
        try {
            connect(endpoint, cancellation, deadline, exchanges[i].descriptor);
        } catch (const KestrixError& error) {
            fail(i, error);
        }
    }
    // One exchange's step when its socket is ready: write on, or read on.
    const auto step = [&](std::size_t i) {
        Exchange& exchange = exchanges[i];
        const int fd = exchange.descriptor.get();
        if (exchange.written < exchange.line.size()) {
            const ssize_t count = ::send(fd, exchange.line.data() + exchange.written,
                                         exchange.line.size() - exchange.written, MSG_NOSIGNAL);
            if (count > 0) {
                exchange.written += static_cast<std::size_t>(count);
                exchange.delivered = true;
            } else if (count == 0) {
                throw kestrixSocketClosed("send");
            } else if (errno != EINTR && errno != EAGAIN) {
                throw kestrixSocketFailure("send", errno);
            }
            return;
        }
        char buffer[8192];
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count > 0) {
            const std::size_t searchFrom = exchange.reply.size();
            exchange.reply.append(buffer, static_cast<std::size_t>(count));
            if (exchange.reply.size() > replyLimit) throw KestrixError(KestrixError::outputTooLarge);
            const auto lineFeed = exchange.reply.find('\n', searchFrom);
            if (lineFeed != std::string::npos) {
                exchange.reply.resize(lineFeed);
                outcomes[i].reply = std::move(exchange.reply);
                exchange.done = true;
                exchange.descriptor = FileDescriptor();
            }
        } else if (count == 0) {
            throw kestrixSocketClosed("reading the reply");  // closed before a whole line came
        } else if (errno != EINTR && errno != EAGAIN) {
            throw kestrixSocketFailure("reading the reply", errno);
        }
    };
    while (true) {
        std::vector<pollfd> waiting;
        // Finished exchanges are left out of `waiting`, so positions differ from request indices.
        // With 0 and 2 unfinished, owners is {0, 2} and waiting[1] belongs to request 2.
        std::vector<std::size_t> owners;
        for (std::size_t i = 0; i < exchanges.size(); ++i) {
            if (exchanges[i].done) continue;
            // An exchange asks for POLLOUT until its last byte is written, then for POLLIN,
            // matching the branch `step` will take.
            const short events = exchanges[i].written < exchanges[i].line.size() ? POLLOUT : POLLIN;
            waiting.push_back(pollfd{exchanges[i].descriptor.get(), events, 0});
            owners.push_back(i);
        }
        if (waiting.empty()) return outcomes;
        // The same checks as a single exchange's waits, in slices of at most 100 ms.
        std::optional<KestrixError> stop;
        // Cancellation is looked at before the deadline, so when both apply the failure is
        // `cancelled`, as in waitFor.
        if (cancellation.isCancelled()) stop = KestrixError(KestrixError::cancelled);
        const auto remaining = std::chrono::duration<double, std::milli>(deadline - Clock::now()).count();
        if (!stop && remaining <= 0) stop = KestrixError(KestrixError::timeout);
        if (stop) {
            // Only unfinished exchanges fail; replies already complete stay in `outcomes` and are
            // returned beside the failures.
            for (const std::size_t i : owners) fail(i, *stop);
            return outcomes;
        }
        const int slice = static_cast<int>(std::clamp(remaining, 1.0, 100.0));
        const int ready = ::poll(waiting.data(), waiting.size(), slice);
        if (ready < 0 && errno != EINTR) {
            const KestrixError failed = kestrixSocketFailure("poll", errno);
            for (const std::size_t i : owners) fail(i, failed);
            return outcomes;
        }
        // `ready` is 0 after a quiet slice and -1 after an interrupted poll. Both skip the loop
        // and start the next round.
        for (std::size_t k = 0; ready > 0 && k < waiting.size(); ++k) {
            const std::size_t i = owners[k];
            if (!waiting[k].revents) continue;
            if (!(waiting[k].revents & waiting[k].events)) {
                fail(i, kestrixSocketClosed("waiting"));  // an error or hang-up alone
                continue;
            }
            try {
                step(i);
            } catch (const KestrixError& error) {
                fail(i, error);
            }
        }
    }
}

// Connects only to read the credentials and sends no request. Errors from connect pass through as
// plain KestrixError, without the delivery flag an exchange adds.
std::optional<std::int32_t> KestrixSocket::peerProcessID(const std::string& endpoint,
                                                         const KestrixCancellation& cancellation) const {
    FileDescriptor descriptor;
    const ucred peer = connect(endpoint, cancellation, deadlineAfter(timeout_), descriptor);
    // Ids 0 and 1 count as no server process, the same range KestrixTerminal::activate turns down.
    if (peer.pid < 2) return std::nullopt;
    return static_cast<std::int32_t>(peer.pid);
}

}  // namespace perchlight
