#pragma once

#include <string_view>

namespace perchlight {

// Unicode white space and line breaks: the space separators (U+0020, U+00A0,
// U+1680, U+2000–U+200A, U+202F, U+205F, U+3000), tab, the line feeds and
// carriage return (U+000A–U+000D), U+0085 and the line and paragraph
// separators U+2028 and U+2029.
bool isWhiteSpaceOrLineBreak(char32_t codePoint);

// UTF-8 text without the white space and line breaks at both ends. A
// full-width space typed by an input method counts like an ASCII one.
std::string_view trimmingWhiteSpace(std::string_view text);

}  // namespace perchlight
