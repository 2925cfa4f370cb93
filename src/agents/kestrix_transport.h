#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "agents/kestrix_error.h"
#include "core/cancellation.h"

namespace perchlight {

// Carries one request line of the Kestrix protocol to a destination and
// brings back its one reply line. Implementations are immutable values that
// may be used from any thread; every call blocks.
class KestrixTransport {
public:
    virtual ~KestrixTransport() = default;

    // `request` is one JSON object without a line ending; so is the result.
    // `endpoint` is the socket path for a local session (ignored by transports
    // that know their destination). Throws KestrixTransportFailure.
    virtual std::string exchange(const std::string& request, const std::string& endpoint,
                                 const KestrixCancellation& cancellation) const = 0;

    // What one of several exchanges sent together brought back: its reply
    // line, or how it failed.
    struct Outcome {
        std::string reply;
        std::optional<KestrixTransportFailure> failure;
    };
    // Several requests to one destination at once, each over an exchange of
    // its own; the outcomes in the order of the requests. The requests of a
    // call must not depend on each other. This one sends them one after
    // another; a transport that can wait for several replies at once does so.
    virtual std::vector<Outcome> exchangeTogether(const std::vector<std::string>& requests, const std::string& endpoint,
                                                  const KestrixCancellation& cancellation) const {
        std::vector<Outcome> outcomes;
        for (const std::string& request : requests) {
            Outcome outcome;
            try {
                outcome.reply = exchange(request, endpoint, cancellation);
            } catch (const KestrixTransportFailure& failure) {
                outcome.failure = failure;
            }
            outcomes.push_back(std::move(outcome));
        }
        return outcomes;
    }

    // The process serving the endpoint, when the transport can tell. May
    // throw KestrixError.
    virtual std::optional<std::int32_t> peerProcessID(const std::string& endpoint,
                                                      const KestrixCancellation& cancellation) const {
        (void)endpoint;
        (void)cancellation;
        return std::nullopt;
    }
};

}  // namespace perchlight
