#pragma once

#include <climits>
#include <cmath>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/json_numbers.h"

namespace perchlight::usage_json {

// Strict member access for the area's records and decoders, on core's kit
// (json_numbers.h): a Boolean is never a number, a number is finite, and
// whole numbers have no fraction. A missing value (null pointer) reads as none.

inline const nlohmann::json* member(const nlohmann::json& object, const char* key) { return jsonMember(object, key); }

inline std::optional<double> number(const nlohmann::json* value) { return value ? jsonNumber(*value) : std::nullopt; }

inline std::optional<long long> wholeNumber(const nlohmann::json* value) {
    return value ? jsonWholeNumber(*value) : std::nullopt;
}

inline std::optional<std::string> string(const nlohmann::json* value) {
    return value ? jsonText(*value) : std::nullopt;
}

inline std::optional<bool> boolean(const nlohmann::json* value) { return value ? jsonBoolean(*value) : std::nullopt; }

// Record reading: a missing required key or a value of the wrong kind fails
// the whole record with a JSON type error.
[[noreturn]] inline void failRecord(const nlohmann::json& json, const std::string& what) {
    throw nlohmann::json::type_error::create(302, what, &json);
}

inline const nlohmann::json& required(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) failRecord(object, "record must be an object");
    const auto* value = member(object, key);
    if (!value) failRecord(object, std::string("missing key ") + key);
    return *value;
}

// An optional key: absent or null both read as absent.
inline const nlohmann::json* optionalMember(const nlohmann::json& object, const char* key) {
    const auto* value = member(object, key);
    return value && !value->is_null() ? value : nullptr;
}

inline std::string requiredString(const nlohmann::json& value, const char* key) {
    if (!value.is_string()) failRecord(value, std::string(key) + " must be text");
    return value.get<std::string>();
}

inline bool requiredBool(const nlohmann::json& value, const char* key) {
    if (!value.is_boolean()) failRecord(value, std::string(key) + " must be a Boolean");
    return value.get<bool>();
}

inline double requiredNumber(const nlohmann::json& value, const char* key) {
    if (!value.is_number()) failRecord(value, std::string(key) + " must be a number");
    return value.get<double>();
}

inline long long requiredWholeNumber(const nlohmann::json& value, const char* key) {
    const auto whole = wholeNumber(&value);
    if (!whole) failRecord(value, std::string(key) + " must be a whole number");
    return *whole;
}

}  // namespace perchlight::usage_json
