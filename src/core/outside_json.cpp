#include "core/outside_json.h"

namespace perchlight::outside_json {

nlohmann::json parse(std::string_view text, std::size_t depthLimit) {
    // The parser takes a NUL byte for the end of the text and would accept
    // what stands before it, leaving the rest unseen (and lost by a caller
    // that writes the value back). No JSON text holds one.
    if (text.find('\0') != std::string_view::npos)
        throw nlohmann::json::parse_error::create(101, text.find('\0'), "a NUL byte is not JSON text", nullptr);
    // The callback fails the whole parse: returning false would only drop
    // the subtree, and a caller that writes the value back would then lose it.
    const auto guard = [depthLimit](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
        const bool opens =
            event == nlohmann::json::parse_event_t::object_start || event == nlohmann::json::parse_event_t::array_start;
        // `depth` counts the containers around the one that opens.
        if (opens && static_cast<std::size_t>(depth) >= depthLimit)
            throw nlohmann::json::parse_error::create(101, 0, "nested too deeply", nullptr);
        return true;
    };
    return nlohmann::json::parse(text.begin(), text.end(), guard);
}

std::optional<nlohmann::json> tryParse(std::string_view text, std::size_t depthLimit) {
    try {
        return parse(text, depthLimit);
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

std::optional<std::string> encode(const nlohmann::json& value, int indent) {
    try {
        return value.dump(indent);
    } catch (const nlohmann::json::type_error&) {
        return std::nullopt;
    }
}

}  // namespace perchlight::outside_json
