#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The app's one place for Unicode questions, answered by ICU: decoding and
// validating UTF-8, user-perceived characters (grapheme clusters), full case
// mapping and the character classes text handling needs. Every folder asks
// here, so that a label, a shortcut key and a terminal line agree on what a
// character or a space is.
namespace perchlight::unicode {

// Invalid UTF-8 (stray, truncated, overlong or surrogate sequences) becomes
// one U+FFFD per maximal ill-formed part.
std::u32string decode(std::string_view utf8);
// Code points that cannot be encoded (surrogates, above U+10FFFF) become U+FFFD.
std::string encode(std::u32string_view text);
bool isValidUtf8(std::string_view bytes);

bool isControlOrFormat(char32_t c);  // general categories Cc and Cf (DEL and bidi controls included)
bool isWhiteSpace(char32_t c);  // the White_Space property, line breaks included
bool isHorizontalSpace(char32_t c);  // tab and the space separators (Zs)
bool isLineBreak(char32_t c);  // LF, VT, FF, CR, NEL, LS, PS
bool isLetterOrNumber(char32_t c);  // the L and N categories

// Full, language-neutral case mappings ("ß" upper-cases to "SS", "İ"
// lower-cases to "i̇"), whatever locale the user runs.
std::string upper(std::string_view utf8);
std::string lower(std::string_view utf8);

template <typename Predicate>
std::u32string_view trimmed(std::u32string_view text, Predicate drop) {
    while (!text.empty() && drop(text.front())) text.remove_prefix(1);
    while (!text.empty() && drop(text.back())) text.remove_suffix(1);
    return text;
}

// UTF-8 text without the white space and line breaks at both ends; bytes that
// are not well-formed UTF-8 are never white space and stay.
std::string_view trimmedWhiteSpace(std::string_view utf8);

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

// User-perceived characters, in order, each as its code points: a base with
// its combining marks, an emoji ZWJ sequence, a flag and CR LF each count once.
std::vector<std::u32string> graphemes(std::u32string_view text);
std::size_t graphemeCount(std::string_view utf8);
// The first `count` user-perceived characters (never half of one); the text
// itself when it has no more than that.
std::string prefixGraphemes(std::string_view utf8, std::size_t count);

}  // namespace perchlight::unicode
