// White space apart from the rest of the Unicode module, without ICU: the
// status-line mode, which starts every few hundred milliseconds, trims labels
// and must not load the ICU libraries for it.
#include "core/unicode_text.h"

#include <algorithm>
#include <array>
#include <optional>

namespace perchlight::unicode {

namespace {

// The White_Space property: 25 code points, unchanged since Unicode 6.3.
constexpr std::array<char32_t, 25> whiteSpace{0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x0020, 0x0085, 0x00A0, 0x1680,
                                              0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
                                              0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};

// The code point of the well-formed UTF-8 sequence of `length` bytes at the
// start of `bytes`, or none.
std::optional<char32_t> codePoint(std::string_view bytes, std::size_t length) {
    if (bytes.size() < length) return std::nullopt;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const auto trail = [&](std::size_t i) { return (byte(i) & 0xC0) == 0x80; };
    switch (length) {
    case 1: return byte(0) < 0x80 ? std::optional<char32_t>(byte(0)) : std::nullopt;
    case 2:
        if (byte(0) < 0xC2 || byte(0) > 0xDF || !trail(1)) return std::nullopt;
        return static_cast<char32_t>(((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F));
    case 3: {
        if ((byte(0) & 0xF0) != 0xE0 || !trail(1) || !trail(2)) return std::nullopt;
        const auto c = static_cast<char32_t>(((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F));
        // Overlong forms and surrogates are not code points.
        return c < 0x800 || (c >= 0xD800 && c <= 0xDFFF) ? std::nullopt : std::optional<char32_t>(c);
    }
    default: return std::nullopt;  // no white space needs four bytes
    }
}

bool isWhiteSpaceSequence(std::string_view bytes, std::size_t length) {
    const auto c = codePoint(bytes, length);
    return c && isWhiteSpace(*c);
}

}  // namespace

bool isWhiteSpace(char32_t c) { return std::binary_search(whiteSpace.begin(), whiteSpace.end(), c); }

std::string_view trimmedWhiteSpace(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    for (bool trimmed = true; trimmed && begin < end;) {
        trimmed = false;
        for (std::size_t length = 1; length <= 3 && !trimmed; ++length) {
            if (isWhiteSpaceSequence(text.substr(begin, end - begin), length)) {
                begin += length;
                trimmed = true;
            }
        }
    }
    for (bool trimmed = true; trimmed && end > begin;) {
        trimmed = false;
        for (std::size_t length = 1; length <= 3 && length <= end - begin && !trimmed; ++length) {
            if (isWhiteSpaceSequence(text.substr(end - length, length), length)) {
                end -= length;
                trimmed = true;
            }
        }
    }
    return text.substr(begin, end - begin);
}

}  // namespace perchlight::unicode
