#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace perchlight {

// Small Unicode helpers for the few places in the core that look at single
// characters (shortcut keys). They cover what keyboards type: the cased
// Latin, Greek, Cyrillic and Armenian letters, combining marks, emoji
// sequences and flags. Invalid UTF-8 bytes read as U+FFFD.

std::u32string decodeUtf8(std::string_view text);
std::string encodeUtf8(std::u32string_view text);

// Full lower- and upper-casing of the scripts above ("İ" lower-cases to
// "i̇", "ß" upper-cases to "SS"); other code points stay as they are.
std::string lowercased(std::string_view text);
std::string uppercased(std::string_view text);

// User-perceived characters: a base with its combining marks, variation
// selectors and emoji modifiers, emoji joined by zero-width joiners, a pair of
// regional indicators (a flag) and CR LF each count once.
std::size_t graphemeCount(std::string_view text);

// Unicode general categories Cc (control) and Cf (format).
bool isControlOrFormat(char32_t codePoint);

}  // namespace perchlight
