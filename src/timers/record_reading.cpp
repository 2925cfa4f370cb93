#include "timers/record_reading.h"

#include <cmath>

#include "core/json_numbers.h"

namespace perchlight::record {

namespace {

const nlohmann::json* member(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

}  // namespace

std::optional<std::int64_t> integerValue(const nlohmann::json& value) { return jsonWholeNumber(value); }

std::optional<std::int64_t> integer(const nlohmann::json& object, const char* key) {
    const auto* value = member(object, key);
    return value ? integerValue(*value) : std::nullopt;
}

std::optional<double> number(const nlohmann::json& object, const char* key) {
    const auto* value = member(object, key);
    if (!value || !value->is_number()) return std::nullopt;
    return value->get<double>();
}

std::optional<bool> boolean(const nlohmann::json& object, const char* key) {
    const auto* value = member(object, key);
    if (!value || !value->is_boolean()) return std::nullopt;
    return value->get<bool>();
}

std::optional<std::string> text(const nlohmann::json& object, const char* key) {
    const auto* value = member(object, key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

const nlohmann::json* object(const nlohmann::json& object, const char* key) {
    const auto* value = member(object, key);
    return value && value->is_object() ? value : nullptr;
}

std::optional<std::optional<double>> optionalNumber(const nlohmann::json& object, const char* key) {
    const auto* value = member(object, key);
    if (!value || value->is_null()) return std::optional<double>{};
    if (!value->is_number()) return std::nullopt;
    return std::optional<double>{value->get<double>()};
}

std::optional<std::optional<std::int64_t>> optionalInteger(const nlohmann::json& object, const char* key) {
    const auto* value = member(object, key);
    if (!value || value->is_null()) return std::optional<std::int64_t>{};
    const auto read = integerValue(*value);
    if (!read) return std::nullopt;
    return std::optional<std::int64_t>{*read};
}

std::optional<std::optional<std::string>> optionalText(const nlohmann::json& object, const char* key) {
    const auto* value = member(object, key);
    if (!value || value->is_null()) return std::optional<std::string>{};
    if (!value->is_string()) return std::nullopt;
    return std::optional<std::string>{value->get<std::string>()};
}

}  // namespace perchlight::record
