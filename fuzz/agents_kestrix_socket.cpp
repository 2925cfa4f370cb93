// The local session's socket reader and the client's reply decoding: a
// server on a socket of this process answers every request with the
// fuzzer's bytes, written in chunks of a size the first byte picks, so the
// line framing meets replies split anywhere, with or without a line feed,
// and every reply the framing lets through reaches the client's decoders
// (ping, the agent and workspace lists, the process, the read, the agent).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "agents/kestrix_client.h"
#include "agents/kestrix_socket.h"
#include "fuzz_input.h"

namespace {

class ReplyingServer {
public:
    ReplyingServer() {
        char folder[] = "/tmp/perchlight-fuzz-XXXXXX";
        if (!::mkdtemp(folder)) std::abort();
        path_ = std::string(folder) + "/k.sock";
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path_.data(), path_.size());
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 8) != 0)
            std::abort();
        std::thread([this] { serve(); }).detach();
    }

    const std::string& path() const { return path_; }

    void answerWith(std::string reply, std::size_t chunk) {
        const std::lock_guard lock(mutex_);
        reply_ = std::move(reply);
        chunk_ = chunk;
    }

private:
    void serve() {
        while (true) {
            const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) continue;
            readRequestLine(connection);
            std::string reply;
            std::size_t chunk = 1;
            {
                const std::lock_guard lock(mutex_);
                reply = reply_;
                chunk = chunk_;
            }
            for (std::size_t sent = 0; sent < reply.size();) {
                const ssize_t count =
                    ::send(connection, reply.data() + sent, std::min(chunk, reply.size() - sent), MSG_NOSIGNAL);
                if (count <= 0) break;  // the reader gave up (too large, or a line came)
                sent += static_cast<std::size_t>(count);
            }
            ::close(connection);
        }
    }

    // The client writes its one line and then waits for the reply.
    static void readRequestLine(int connection) {
        char buffer[4096];
        while (true) {
            pollfd entry{connection, POLLIN, 0};
            if (::poll(&entry, 1, 1000) <= 0) return;
            const ssize_t count = ::read(connection, buffer, sizeof buffer);
            if (count <= 0 || std::memchr(buffer, '\n', static_cast<std::size_t>(count))) return;
        }
    }

    std::string path_;
    int listener_ = -1;
    std::mutex mutex_;
    std::string reply_;
    std::size_t chunk_ = 1;
};

template <typename Operation>
void attempt(Operation&& operation) {
    try {
        operation();
    } catch (const perchlight::KestrixError&) {}
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace perchlight;
    static ReplyingServer server;
    if (size == 0) return 0;
    // Large replies go in at least 256 pieces, not byte by byte.
    server.answerWith(std::string(fuzz::text(data + 1, size - 1)), std::max<std::size_t>(1 + data[0] * 64, size / 256));

    const KestrixClient client(
        server.path(), std::make_shared<KestrixSocket>(2), std::nullopt, "Workstation",
        [] { return Date::fromUnix(1'700'000'000); }, [] { return 1000.0; });
    const KestrixCancellation cancellation;
    attempt([&] { client.server(cancellation); });
    KestrixAgent agent;
    agent.paneID = "p1";
    agent.terminalID = "t-p1";
    agent.agent = "codex";
    attempt([&] {
        const auto agents = client.agents(cancellation);
        if (!agents.empty()) agent = agents.front();
    });
    attempt([&] { client.agent(agent, cancellation); });
    attempt([&] { client.observation(agent, cancellation); });
    return 0;
}
