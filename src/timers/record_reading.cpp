/*
 * Reads single fields out of a stored JSON record by key. Each keyed reader looks the member up
 * with jsonMember and passes it to the check for its kind of value. The plain readers answer a
 * missing key and a wrong value alike, while the optional ones keep the two apart through a nested
 * optional.
 */
#include "timers/record_reading.h"

#include <cmath>
#include <utility>

#include "core/json_numbers.h"

namespace perchlight::record {

std::optional<std::int64_t> integerValue(const nlohmann::json& value) { return jsonWholeNumber(value); }

std::optional<std::int64_t> integer(const nlohmann::json& object, const char* key) {
    const auto* value = jsonMember(object, key);
    return value ? integerValue(*value) : std::nullopt;
}

std::optional<double> number(const nlohmann::json& object, const char* key) {
    const auto* value = jsonMember(object, key);
    return value ? jsonNumber(*value) : std::nullopt;
}

std::optional<bool> boolean(const nlohmann::json& object, const char* key) {
    const auto* value = jsonMember(object, key);
    return value ? jsonBoolean(*value) : std::nullopt;
}

std::optional<std::string> text(const nlohmann::json& object, const char* key) {
    const auto* value = jsonMember(object, key);
    return value ? jsonText(*value) : std::nullopt;
}

// Hands on the pointer from the lookup, so the fields of a nested object can be read with these
// same readers.
const nlohmann::json* object(const nlohmann::json& object, const char* key) {
    const auto* value = jsonMember(object, key);
    return value && value->is_object() ? value : nullptr;
}

std::optional<std::optional<double>> optionalNumber(const nlohmann::json& object, const char* key) {
    const auto* value = jsonMember(object, key);
    // The inner type is spelled out on purpose: a bare nullopt here would empty the outer optional
    // and report an error instead of an absent value.
    if (!value || value->is_null()) return std::optional<double>{};
    const auto number = jsonNumber(*value);
    if (!number) return std::nullopt;
    return std::optional<double>{*number};
}

std::optional<std::optional<std::int64_t>> optionalInteger(const nlohmann::json& object, const char* key) {
    const auto* value = jsonMember(object, key);
    if (!value || value->is_null()) return std::optional<std::int64_t>{};
    const auto read = integerValue(*value);
    if (!read) return std::nullopt;
    return std::optional<std::int64_t>{*read};
}

std::optional<std::optional<std::string>> optionalText(const nlohmann::json& object, const char* key) {
    const auto* value = jsonMember(object, key);
    if (!value || value->is_null()) return std::optional<std::string>{};
    // Not const, so that the string can be moved into the result below.
    auto text = jsonText(*value);
    if (!text) return std::nullopt;
    return std::optional<std::string>{std::move(*text)};
}

}  // namespace perchlight::record
