#pragma once

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// A Unix-domain stream server on its own thread for transport tests. Each
// accepted connection is handed to the handler, one after another; the
// handler should return promptly once `stopping` is set.
class UnixSocketServer {
public:
    using Handler = std::function<void(int connection, const std::atomic<bool>& stopping)>;

    UnixSocketServer(const std::string& path, Handler handler) : handler_(std::move(handler)) {
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.data(), std::min(path.size(), sizeof address.sun_path - 1));
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 8) != 0) {
            error_ = std::strerror(errno);
            return;
        }
        thread_ = std::thread([this] { serve(); });
    }

    ~UnixSocketServer() {
        stopping_ = true;
        if (thread_.joinable()) thread_.join();
        ::close(listener_);
    }

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    int connections() const { return connections_; }

    // Reads up to and including the first line feed; empty when the peer closed first.
    static std::string readLine(int fd, const std::atomic<bool>& stopping) {
        std::string line;
        char c = 0;
        while (!stopping) {
            pollfd entry{fd, POLLIN, 0};
            if (::poll(&entry, 1, 20) <= 0) continue;
            if (::read(fd, &c, 1) != 1) return line;
            line.push_back(c);
            if (c == '\n') return line;
        }
        return line;
    }

    static void writeAll(int fd, const std::string& data) {
        std::size_t written = 0;
        while (written < data.size()) {
            const ssize_t n = ::send(fd, data.data() + written, data.size() - written, MSG_NOSIGNAL);
            if (n <= 0) return;
            written += static_cast<std::size_t>(n);
        }
    }

    // Holds the connection open until the peer closes it or the server stops.
    static void holdOpen(int fd, const std::atomic<bool>& stopping) {
        char buffer[256];
        while (!stopping) {
            pollfd entry{fd, POLLIN, 0};
            if (::poll(&entry, 1, 20) <= 0) continue;
            if (::read(fd, buffer, sizeof buffer) <= 0) return;
        }
    }

private:
    void serve() {
        while (!stopping_) {
            pollfd entry{listener_, POLLIN, 0};
            if (::poll(&entry, 1, 20) <= 0) continue;
            const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) continue;
            ++connections_;
            handler_(connection, stopping_);
            ::close(connection);
        }
    }

    Handler handler_;
    int listener_ = -1;
    std::string error_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    std::thread thread_;
};
