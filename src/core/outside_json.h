#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace perchlight::outside_json {

// Every JSON text that comes from outside the app (tool output, sockets, the
// adapter stream, other programs' files, stored settings) is parsed here.
// Parsing itself is iterative, but writing a value out again (`dump()`),
// comparing or destroying it recurses once per level, so a text nested
// deeper than this bound is refused as a whole at parse time. The bound is
// generous: another program's whole settings file must still read.
inline constexpr std::size_t maximumDepth = 512;

// The parsed value; nlohmann::json::parse_error for text that is not JSON (a
// NUL byte anywhere included, which the parser would take for the end) or
// nests deeper than `depthLimit` arrays and objects.
nlohmann::json parse(std::string_view text, std::size_t depthLimit = maximumDepth);

// The same, with nullopt where parse() throws.
std::optional<nlohmann::json> tryParse(std::string_view text, std::size_t depthLimit = maximumDepth);

// The value's JSON text (`dump(indent)`); nullopt where a string or key in it
// is not UTF-8, which `dump()` would throw for. Every record written to a
// file or a store is encoded here, so that outside bytes end in a refusal
// the caller handles rather than an exception.
std::optional<std::string> encode(const nlohmann::json& value, int indent = -1);

}  // namespace perchlight::outside_json
