/*
 * Reads JSON values by checking their kind before taking them, so that a wrong kind gives none
 * instead of an exception or a silent conversion.
 */
#include "core/json_numbers.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

namespace perchlight {

// The pointer refers into `object`, so it is good only while that object lives and the member
// stays in place.
const nlohmann::json* jsonMember(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

std::optional<double> jsonNumber(const nlohmann::json& value) {
    if (!value.is_number()) return std::nullopt;
    const double number = value.get<double>();
    if (!std::isfinite(number)) return std::nullopt;
    return number;
}

std::optional<std::string> jsonText(const nlohmann::json& value) {
    if (!value.is_string()) return std::nullopt;
    return value.get<std::string>();
}

std::optional<bool> jsonBoolean(const nlohmann::json& value) {
    if (!value.is_boolean()) return std::nullopt;
    return value.get<bool>();
}

std::optional<std::int64_t> jsonWholeNumber(const nlohmann::json& value) {
    // Unsigned values come first because nlohmann's `is_number_integer` is true for them too, and
    // reading one above the signed maximum as signed would change its value.
    if (value.is_number_unsigned()) {
        const auto unsignedValue = value.get<std::uint64_t>();
        if (unsignedValue > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(unsignedValue);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // 2^63 itself does not fit; -2^63 does.
        if (!std::isfinite(number) || std::trunc(number) != number || number < -9.2233720368547758e18 ||
            number >= 9.2233720368547758e18)
            return std::nullopt;
        // Casting a double outside the target's range is undefined, so the range is checked before
        // this. 2.0 becomes 2, while 2.5 was turned away because its truncation differs.
        return static_cast<std::int64_t>(number);
    }
    return std::nullopt;
}

}  // namespace perchlight
