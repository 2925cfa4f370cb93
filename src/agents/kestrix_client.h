#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "agents/kestrix_records.h"
#include "agents/kestrix_transport.h"
#include "core/clock.h"

namespace perchlight {

// What "ping" tells about the server.
struct KestrixServer {
    std::string version;
    std::int64_t protocolVersion = 0;

    friend bool operator==(const KestrixServer&, const KestrixServer&) = default;
};

// The Kestrix protocol for one destination (the local session or one remote
// machine): one JSON request line answered by one JSON reply line, each over
// its own exchange. Every operation blocks and throws KestrixError; each
// guards against the pane changing hands between its requests. Requests go
// one after another, but for an observation's first look, which asks for the
// agent and its pane's process together.
class KestrixClient {
public:
    // Protocols up to this one lack what the operations rely on.
    static constexpr std::int64_t newestIncompatibleProtocol = 21;
    static constexpr double replyObservationLifetime = 15;  // seconds

    KestrixClient(std::string endpoint, std::shared_ptr<const KestrixTransport> transport,
                  std::optional<KestrixMachine> machine, std::string localName, WallClock now = systemWallClock(),
                  UptimeClock uptime = systemUptimeClock());

    const std::string& endpoint() const { return endpoint_; }
    const std::optional<KestrixMachine>& machine() const { return machine_; }
    const std::string& localName() const { return localName_; }

    KestrixServer server(const KestrixCancellation& cancellation) const;
    // The panes that run an agent, with their workspace names when known.
    std::vector<KestrixAgent> agents(const KestrixCancellation& cancellation) const;
    // A consistent read of one agent: its screen, its process and the agent
    // as re-read after the screen.
    KestrixObservation observation(const KestrixAgent& agent, const KestrixCancellation& cancellation) const;
    // Sends `text` to the agent the user answered, after seeing it again,
    // unchanged, at an empty input prompt.
    void reply(const std::string& text, const KestrixObservation& answered,
               const KestrixCancellation& cancellation) const;
    // Brings the agent's pane forward; for the local session, returns the
    // server's process id when it can be told.
    std::optional<std::int32_t> focus(const KestrixAgent& agent, const KestrixCancellation& cancellation) const;
    // The agent as it is now, when the same occupant still holds its pane.
    KestrixAgent agent(const KestrixAgent& agent, const KestrixCancellation& cancellation) const;

private:
    using Decoder = std::function<void(const nlohmann::json& result)>;
    // Sends one request and hands the reply's "result" to `decode`.
    void request(const std::string& method, const nlohmann::json& params, bool changesState,
                 const KestrixCancellation& cancellation, const Decoder& decode) const;
    // Requests that do not depend on each other, sent together: what each
    // would have thrown, in order (none for one that succeeded).
    struct Call {
        std::string method;
        nlohmann::json params;
        bool changesState = false;
        Decoder decode;
    };
    std::vector<std::exception_ptr> requestTogether(const std::vector<Call>& calls,
                                                    const KestrixCancellation& cancellation) const;
    static std::string requestLine(const std::string& id, const std::string& method, const nlohmann::json& params);
    [[noreturn]] static void throwFailure(const KestrixTransportFailure& failure, bool changesState);
    static void readReply(const std::string& reply, const std::string& id, bool changesState, const Decoder& decode);
    // The agent as read again, when it is still `given`'s occupant.
    KestrixAgent sameAgentAgain(KestrixAgent looked, const KestrixAgent& given) const;

    std::string endpoint_;
    std::shared_ptr<const KestrixTransport> transport_;
    std::optional<KestrixMachine> machine_;
    std::string localName_;
    WallClock now_;
    UptimeClock uptime_;
};

}  // namespace perchlight
