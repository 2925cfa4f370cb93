#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

namespace perchlight {

// The texts an enumeration is stored and sent as, one table per enumeration
// with every value once, and the reading and writing through it. An unknown
// text reads as none (in JSON: an error), never as some value: whoever reads
// a stored value chooses what it falls back to, such as the setting's own
// default. (nlohmann's NLOHMANN_JSON_SERIALIZE_ENUM reads an unknown text as
// the table's first value instead, so it is not used.)
//
// Pure functions; any thread.
template <typename Enum, std::size_t count>
using EnumTexts = std::array<std::pair<Enum, std::string_view>, count>;

// The texts of an enumeration whose values 0, 1, … are described in that
// order by `infos`, each with its text in a member `raw`.
template <typename Enum, typename Info, std::size_t count>
constexpr EnumTexts<Enum, count> enumTextsOfInfos(const std::array<Info, count>& infos) {
    EnumTexts<Enum, count> texts{};
    for (std::size_t index = 0; index < count; ++index) texts[index] = {static_cast<Enum>(index), infos[index].raw};
    return texts;
}

// The value's text; empty for a value missing from the table.
template <typename Enum, std::size_t count>
constexpr std::string_view enumText(const EnumTexts<Enum, count>& texts, Enum value) {
    for (const auto& [known, text] : texts) {
        if (known == value) return text;
    }
    return {};
}

// The value of a text, compared exactly; none for any other text.
template <typename Enum, std::size_t count>
constexpr std::optional<Enum> enumFromText(const EnumTexts<Enum, count>& texts, std::string_view text) {
    for (const auto& [value, known] : texts) {
        if (known == text) return value;
    }
    return std::nullopt;
}

// For an enumeration's to_json and from_json: a JSON string of its text; a
// value that is not a string, or a text not in the table, throws the JSON
// library's error, "<what>: <text>" ("unknown corner: middle").
template <typename Enum, std::size_t count>
void enumToJson(const EnumTexts<Enum, count>& texts, nlohmann::json& json, Enum value) {
    json = std::string(enumText(texts, value));
}

template <typename Enum, std::size_t count>
Enum enumFromJson(const EnumTexts<Enum, count>& texts, const nlohmann::json& json, std::string_view what) {
    if (!json.is_string()) throw nlohmann::json::other_error::create(501, std::string(what) + ": not a text", &json);
    const std::string& text = json.get_ref<const std::string&>();
    if (const auto value = enumFromText(texts, text)) return *value;
    throw nlohmann::json::other_error::create(501, std::string(what) + ": " + text, &json);
}

}  // namespace perchlight
