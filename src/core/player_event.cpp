/*
 * Turns bytes into player events: JSONLineBuffer cuts a stream into records, and
 * PlayerEvent::decode parses one record, fills the event through from_json and then checks it with
 * isValid. This keeps two failures apart: a wrong JSON shape throws the library's errors, while a
 * well-formed event that breaks the rules throws EventError. MediaEvent::decode reads a
 * single-player record, also checking its shape before its meaning.
 */
#include "core/player_event.h"

#include <set>

#include <nlohmann/json.hpp>

#include "core/json_numbers.h"
#include "core/outside_json.h"

namespace perchlight {

std::vector<std::string> JSONLineBuffer::append(std::string_view chunk) {
    pending_.append(chunk);
    std::vector<std::string> records;
    std::size_t start = 0;
    const auto fail = [this] {
        pending_.clear();
        pending_.shrink_to_fit();
        scanned_ = 0;
        throw BufferError{};
    };
    for (;;) {
        // The search resumes after the bytes already scanned, so a long record arriving in pieces
        // is not searched from its start each time. If "ab" is held and "c", a line feed and "d"
        // arrive, it starts at 2, finds the feed at 3, yields "abc" and keeps "d" with scanned_ at
        // 1.
        const std::size_t feed = pending_.find('\n', std::max(start, scanned_));
        if (feed == std::string::npos) break;
        const std::size_t length = feed - start;
        if (static_cast<std::int64_t>(length) > limit_) fail();
        if (length > 0) records.emplace_back(pending_, start, length);
        start = feed + 1;
    }
    pending_.erase(0, start);
    scanned_ = pending_.size();
    // The unfinished tail is measured too, so pending_ cannot keep growing without a line feed.
    // Failing here also loses the complete records collected in this call.
    if (static_cast<std::int64_t>(pending_.size()) > limit_) fail();
    return records;
}

bool PlayerEvent::isValid() const {
    if (version != 1) return false;
    std::set<std::string> seen;
    for (const auto& player : players) {
        auto id = player.playerID();
        // insert reports false for an identity already in the set, which rejects the duplicate.
        if (!id || !seen.insert(std::move(*id)).second) return false;
    }
    return true;
}

PlayerEvent PlayerEvent::decode(std::string_view bytes) {
    PlayerEvent event = outside_json::parse(bytes).get<PlayerEvent>();
    if (!event.isValid()) throw EventError{};
    return event;
}

void to_json(nlohmann::json& json, const PlayerEvent& event) {
    json = nlohmann::json::object();
    json["version"] = event.version;
    json["players"] = event.players;
    if (event.defaultPlayerID) json["defaultPlayerID"] = *event.defaultPlayerID;
}

void from_json(const nlohmann::json& json, PlayerEvent& event) {
    if (!json.is_object()) throw nlohmann::json::type_error::create(302, "a player event must be an object", &json);
    const auto version = json.find("version");
    if (version == json.end() || version->is_null())
        throw nlohmann::json::out_of_range::create(403, "\"version\" is missing", &json);
    // A number outside the int range becomes 0 below, which isValid rejects. A bare cast of
    // 4294967297 to a 32-bit int would give 1 and pass.
    const auto number = jsonWholeNumber(*version);
    if (!number) throw nlohmann::json::type_error::create(302, "\"version\" must be a whole number", &*version);
    // Any whole number decodes; only 1 validates.
    event.version = (*number >= -2147483647 && *number <= 2147483647) ? static_cast<int>(*number) : 0;

    const auto players = json.find("players");
    if (players == json.end() || players->is_null())
        throw nlohmann::json::out_of_range::create(403, "\"players\" is missing", &json);
    if (!players->is_array()) throw nlohmann::json::type_error::create(302, "\"players\" must be a list", &*players);
    event.players.clear();
    event.players.reserve(players->size());
    for (const auto& player : *players) event.players.push_back(player.get<PlaybackSnapshot>());

    event.defaultPlayerID.reset();
    // Missing and null both leave the id absent, matching to_json, which omits the key.
    const auto defaultID = json.find("defaultPlayerID");
    if (defaultID != json.end() && !defaultID->is_null()) {
        if (!defaultID->is_string())
            throw nlohmann::json::type_error::create(302, "\"defaultPlayerID\" must be text", &*defaultID);
        event.defaultPlayerID = defaultID->get<std::string>();
    }
}

std::optional<PlaybackSnapshot> MediaEvent::decode(std::string_view bytes) {
    const auto json = outside_json::parse(bytes);
    if (!json.is_object()) throw nlohmann::json::type_error::create(302, "a media event must be an object", &json);
    MediaEvent event;
    const auto type = json.find("type");
    const auto diff = json.find("diff");
    const auto payload = json.find("payload");
    if (type == json.end() || type->is_null() || diff == json.end() || diff->is_null() || payload == json.end() ||
        payload->is_null())
        throw nlohmann::json::out_of_range::create(403, "a media event needs type, diff and payload", &json);
    if (!type->is_string()) throw nlohmann::json::type_error::create(302, "\"type\" must be text", &*type);
    if (!diff->is_boolean()) throw nlohmann::json::type_error::create(302, "\"diff\" must be a Boolean", &*diff);
    event.type = type->get<std::string>();
    event.diff = diff->get<bool>();
    event.payload = payload->get<PlaybackSnapshot>();
    // The payload is decoded before this test, so a record whose payload cannot be decoded throws
    // that error even when its type is wrong as well.
    if (event.type != "data" || event.diff) throw MediaError{};
    if (!event.payload.hasMedia()) return std::nullopt;
    return event.payload;
}

}  // namespace perchlight
