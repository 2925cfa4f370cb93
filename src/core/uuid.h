#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace perchlight {

// A random (version 4) identifier, written as upper-case hyphenated text.
struct Uuid {
    std::array<std::uint8_t, 16> bytes{};

    static Uuid random();
    // Accepts either case; nullopt for anything that is not 8-4-4-4-12 hex.
    static std::optional<Uuid> parse(std::string_view text);
    std::string text() const;

    friend auto operator<=>(const Uuid&, const Uuid&) = default;
};

void to_json(nlohmann::json& json, const Uuid& uuid);
void from_json(const nlohmann::json& json, Uuid& uuid);

}  // namespace perchlight
