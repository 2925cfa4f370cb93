#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/playback_snapshot.h"

namespace perchlight {

// Splits a byte stream into line-feed terminated records. Chunks may be cut
// anywhere; a record longer than `limit` bytes (the line feed not counted)
// fails the whole buffer, also before its line feed has arrived.
class JSONLineBuffer {
public:
    struct BufferError : std::exception {
        enum class Kind { oversizedFrame };
        Kind kind = Kind::oversizedFrame;
        const char* what() const noexcept override { return "oversized frame"; }
    };

    // The Now Playing stream's limit: 12 MiB.
    static constexpr std::int64_t streamLimit = 12'582'912;

    explicit JSONLineBuffer(std::int64_t limit) : limit_(limit) {}

    // The complete records now held, in order, without their line feeds and
    // without empty lines. Throws BufferError; the buffer is then empty.
    std::vector<std::string> append(std::string_view chunk);

    const std::string& pending() const { return pending_; }
    std::int64_t limit() const { return limit_; }

private:
    std::string pending_;
    std::size_t scanned_ = 0;  // bytes of pending_ known to hold no line feed
    std::int64_t limit_;
};

// The one record of the Now Playing stream: every player the system knows.
struct PlayerEvent {
    struct EventError : std::exception {
        enum class Kind { invalidPlayers };
        Kind kind = Kind::invalidPlayers;
        const char* what() const noexcept override { return "invalid players"; }
    };

    int version = 1;
    std::vector<PlaybackSnapshot> players;  // in the adapter's order
    std::optional<std::string> defaultPlayerID;

    PlayerEvent() = default;
    PlayerEvent(std::vector<PlaybackSnapshot> players, std::optional<std::string> defaultPlayerID)
        : players(std::move(players)), defaultPlayerID(std::move(defaultPlayerID)) {}

    // One record's bytes to a validated event: version 1, every player with
    // an identity, no identity twice. Throws EventError or the JSON
    // library's parse and type errors.
    static PlayerEvent decode(std::string_view bytes);
    // The validation alone, for records built by other means.
    bool isValid() const;

    friend bool operator==(const PlayerEvent&, const PlayerEvent&) = default;
};

void to_json(nlohmann::json& json, const PlayerEvent& event);
void from_json(const nlohmann::json& json, PlayerEvent& event);

// A single-player form of adapter output that the stream does not accept.
struct MediaEvent {
    struct MediaError : std::exception {
        enum class Kind { unexpectedEvent };
        Kind kind = Kind::unexpectedEvent;
        const char* what() const noexcept override { return "unexpected event"; }
    };

    std::string type;
    bool diff = false;
    PlaybackSnapshot payload;

    // The payload of a "data" record that is not a diff, when it has media.
    static std::optional<PlaybackSnapshot> decode(std::string_view bytes);
};

}  // namespace perchlight
