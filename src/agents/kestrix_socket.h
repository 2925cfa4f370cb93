#pragma once

#include "agents/kestrix_transport.h"

namespace perchlight {

// The local session's transport: a Unix-domain stream socket owned by this
// user, served by a process of this user. Every call opens its own
// connection, writes one line, reads one line and closes it, all within
// max(timeout, 0.1) seconds.
class KestrixSocket final : public KestrixTransport {
public:
    static constexpr std::size_t replyLimit = 1024 * 1024;  // bytes before the line feed

    explicit KestrixSocket(double timeout = 3) : timeout_(timeout) {}
    double timeout() const { return timeout_; }

    std::string exchange(const std::string& request, const std::string& endpoint,
                         const KestrixCancellation& cancellation) const override;
    // Each request over a connection of its own, all waited for in one
    // loop on the calling thread: the replies that come together are read
    // after one wake-up. The deadline is the same as for one exchange.
    std::vector<Outcome> exchangeTogether(const std::vector<std::string>& requests, const std::string& endpoint,
                                          const KestrixCancellation& cancellation) const override;
    // The server's process id from the socket's peer credentials; nullopt
    // when they hold none. Throws KestrixError when it cannot connect.
    std::optional<std::int32_t> peerProcessID(const std::string& endpoint,
                                              const KestrixCancellation& cancellation) const override;

private:
    double timeout_;
};

}  // namespace perchlight
