#pragma once

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// A server on the loopback address that takes every connection and never
// answers (a hung server, a captive portal): its clients wait until they
// give up. It closes everything when it goes, or by itself once `lifetime`
// has passed, whichever comes first; `port()` is 0 when it could not listen.
class SilentServer {
public:
    explicit SilentServer(std::chrono::seconds lifetime) {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            listen(listener_, 16) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
            pipe2(wake_, O_CLOEXEC) != 0) {
            closeAll();
            return;
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this, until = std::chrono::steady_clock::now() + lifetime] { serve(until); });
    }
    ~SilentServer() {
        if (thread_.joinable()) {
            const char stop = 0;
            [[maybe_unused]] const auto written = write(wake_[1], &stop, 1);
            thread_.join();
        }
        closeAll();
    }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    int port() const { return port_; }

private:
    void serve(std::chrono::steady_clock::time_point until) {
        std::vector<int> held;
        // Each turn takes a connection or reads what a client sent (and
        // drops it); it ends when woken, or at `until`.
        for (auto now = std::chrono::steady_clock::now(); now < until; now = std::chrono::steady_clock::now()) {
            std::vector<pollfd> watched{{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
            for (int client : held) watched.push_back({client, POLLIN, 0});
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
            if (poll(watched.data(), watched.size(), static_cast<int>(left) + 1) < 0) break;
            if (watched[0].revents) break;
            if (watched[1].revents & POLLIN) {
                const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                if (client >= 0) held.push_back(client);
            }
            for (std::size_t i = 2; i < watched.size(); ++i) {
                if (!watched[i].revents) continue;
                char ignored[4096];
                if (read(watched[i].fd, ignored, sizeof ignored) <= 0) {
                    close(watched[i].fd);
                    held.erase(std::find(held.begin(), held.end(), watched[i].fd));
                }
            }
        }
        for (int client : held) close(client);
        // Gone: a client that comes now is refused.
        close(listener_);
        listener_ = -1;
    }
    void closeAll() {
        for (int* fd : {&listener_, &wake_[0], &wake_[1]})
            if (*fd >= 0) {
                close(*fd);
                *fd = -1;
            }
    }

    int listener_ = -1;
    int wake_[2] = {-1, -1};
    int port_ = 0;
    std::thread thread_;
};
