#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace perchlight::KestrixText {

// Terminal screen text without escape sequences and control characters:
// operating-system commands (ESC ] … BEL or ESC \) first, then control
// sequences (ESC [ …), then every Cc/Cf scalar except tab and line feed.
std::string clean(std::string_view text);
std::u32string clean(std::u32string_view text);

// The lines worth showing in a short preview of a screen, wrapped to
// `columns` user-perceived characters (at least 1), preferring to break at spaces.
std::vector<std::string> previewLines(std::string_view text, int columns);

// A name for display: cleaned, white-space runs collapsed to one space, at
// most 200 characters. Used for machine labels and the local machine name.
std::string normalisedName(std::string_view name);

// A workspace label on one line: cleaned, line breaks joined with a space,
// trimmed; nullopt when nothing is left.
std::optional<std::string> singleLineLabel(std::string_view label);

}  // namespace perchlight::KestrixText
