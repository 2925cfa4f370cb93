#pragma once

#include <cstdint>
#include <optional>

#include <nlohmann/json_fwd.hpp>

namespace perchlight {

// A JSON whole number: an integer, or a number without a fraction ("2.0",
// as peers and older records may write it) within the signed 64-bit range.
// Booleans, text and fractions are not.
std::optional<std::int64_t> jsonWholeNumber(const nlohmann::json& value);

}  // namespace perchlight
