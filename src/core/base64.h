#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace perchlight {

// Standard Base64 with padding, the form byte fields take in stored records.
std::string base64Encode(std::string_view bytes);
// nullopt for text that is not padded standard Base64.
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace perchlight
