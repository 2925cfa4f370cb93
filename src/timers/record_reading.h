#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/date.h"

namespace perchlight::record {

// Strict field readers for the stored timer records, on core's kit
// (json_numbers.h): nullopt when the key is missing or holds another kind of
// value; a Boolean is never a number and a number is finite.

// An integer in the signed 64-bit range; a number with a fraction is refused.
std::optional<std::int64_t> integer(const nlohmann::json& object, const char* key);
std::optional<double> number(const nlohmann::json& object, const char* key);
std::optional<bool> boolean(const nlohmann::json& object, const char* key);
std::optional<std::string> text(const nlohmann::json& object, const char* key);
const nlohmann::json* object(const nlohmann::json& object, const char* key);

std::optional<std::int64_t> integerValue(const nlohmann::json& value);

// An optional key: a missing key or null reads as absent (outer value set,
// inner empty); any other kind of value is an error (outer nullopt).
std::optional<std::optional<double>> optionalNumber(const nlohmann::json& object, const char* key);
std::optional<std::optional<std::int64_t>> optionalInteger(const nlohmann::json& object, const char* key);
std::optional<std::optional<std::string>> optionalText(const nlohmann::json& object, const char* key);

}  // namespace perchlight::record
