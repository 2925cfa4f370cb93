#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace perchlight::KestrixPrompt {

inline constexpr std::size_t longestReply = 8000;  // user-perceived characters

// Whether the bottom of a Codex or Claude screen shows an empty input prompt
// with nothing but prompt chrome (rules, hints, status line) below it.
// `screen` is the raw read, escape sequences included; `provider` is the
// agent kind. Anything not recognised answers false.
bool isEmptyComposer(std::string_view screen, const std::optional<std::string>& provider);

// The reply trimmed of surrounding white space, or KestrixError::invalidReply
// when it is empty, longer than 8,000 characters or holds control or format
// characters other than tab and line feed.
std::string validateReply(std::string_view text);

// One cleaned, trimmed line below the prompt that is only chrome.
bool isFooterLine(std::string_view line, std::string_view provider);
// A raw prompt line whose text after "›" is all drawn dim (a placeholder).
bool isDimPlaceholder(std::string_view rawLine);

}  // namespace perchlight::KestrixPrompt
