#include "core/json_numbers.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

namespace perchlight {

std::optional<std::int64_t> jsonWholeNumber(const nlohmann::json& value) {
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
        return static_cast<std::int64_t>(number);
    }
    return std::nullopt;
}

}  // namespace perchlight
