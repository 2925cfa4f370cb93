#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

// Changes one top-level member of a JSON object in the object's own text, so
// that a file another program owns keeps everything else as its user wrote
// it: key order, spacing, number spellings, the final newline. Where a key
// appears more than once, the last one counts, as it does when parsed.
namespace perchlight::json_text {

// The member's value exactly as written; nullopt when the key is missing or
// the text is not a JSON object.
std::optional<std::string> memberText(std::string_view objectText, std::string_view key);

// The text with the member's value replaced by `valueText` where it stands,
// or the member added after the last one; nullopt when the text is not a
// JSON object. `valueText` goes in as given (see laidOutValue()).
std::optional<std::string> withMember(std::string_view objectText, std::string_view key, std::string_view valueText);

// The text without the member (and its separating comma); the text itself
// when there is no such member; nullopt when it is not a JSON object.
std::optional<std::string> withoutMember(std::string_view objectText, std::string_view key);

// `value` written the way the object's members are: on one line in a
// one-line object, else indented like them (spaces or tabs). nullopt when a
// string in it is not UTF-8.
std::optional<std::string> laidOutValue(std::string_view objectText, const nlohmann::ordered_json& value);

}  // namespace perchlight::json_text
