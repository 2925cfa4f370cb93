#pragma once

#include <cstdint>
#include <optional>
#include <string>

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
