#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Unicode helpers for terminal and user text: code-point classes and
// user-perceived characters (grapheme clusters), on UTF-8 strings.
namespace perchlight::unicode {

// Invalid UTF-8 becomes U+FFFD.
std::u32string decode(std::string_view utf8);
std::string encode(std::u32string_view text);
bool isValidUtf8(std::string_view bytes);

bool isControlOrFormat(char32_t c);  // general categories Cc and Cf (DEL included)
bool isWhiteSpace(char32_t c);       // the Unicode White_Space property, line breaks included
bool isHorizontalSpace(char32_t c);  // tab and the space separators (Zs)
bool isLineBreak(char32_t c);        // LF, VT, FF, CR, NEL, LS, PS
bool isLetterOrNumber(char32_t c);

// Full case mappings ("ß" upper-cases to "SS").
std::string upper(std::string_view utf8);
std::string lower(std::string_view utf8);

template <typename Predicate>
std::u32string_view trimmed(std::u32string_view text, Predicate drop) {
    while (!text.empty() && drop(text.front())) text.remove_prefix(1);
    while (!text.empty() && drop(text.back())) text.remove_suffix(1);
    return text;
}

// Splits at every code point the predicate accepts; empty pieces are kept.
template <typename Predicate>
std::vector<std::u32string_view> split(std::u32string_view text, Predicate isSeparator) {
    std::vector<std::u32string_view> pieces;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isSeparator(text[i])) {
            pieces.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

// User-perceived characters, in order, each as its code points.
std::vector<std::u32string> graphemes(std::u32string_view text);
std::size_t graphemeCount(std::string_view utf8);
// The first `count` user-perceived characters (never half of one).
std::string prefixGraphemes(std::string_view utf8, std::size_t count);

}  // namespace perchlight::unicode
