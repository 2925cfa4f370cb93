#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace perchlight {

// The one kit for reading fields of JSON records strictly; the areas'
// record readers (timers' record_reading.h, usage's usage_json.h) build on
// it. A Boolean is never a number, a number is finite, a whole number has no
// fraction, and a value of another kind reads as none. Pure; any thread.

// The member `key` of an object; none when `object` is not an object or has no such key.
const nlohmann::json* jsonMember(const nlohmann::json& object, const char* key);

// A finite JSON number.
std::optional<double> jsonNumber(const nlohmann::json& value);

// A JSON string's text.
std::optional<std::string> jsonText(const nlohmann::json& value);

// A JSON Boolean.
std::optional<bool> jsonBoolean(const nlohmann::json& value);

// A JSON whole number: an integer, or a number without a fraction ("2.0",
// as peers and older records may write it) within the signed 64-bit range.
// Booleans, text and fractions are not.
std::optional<std::int64_t> jsonWholeNumber(const nlohmann::json& value);

}  // namespace perchlight
