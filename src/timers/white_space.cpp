/*
 * Trims UTF-8 text by decoding one code point at a time, first from the front and then from the
 * back, until one is not white space or does not decode. The result is a view into the caller's
 * text, so nothing is copied and it must not outlive that text.
 */
#include "timers/white_space.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace perchlight {

namespace {

struct Decoded {
    char32_t codePoint = 0;
    std::size_t length = 0;
};

// The code point that starts at `at`; nullopt for bytes that are not a
// well-formed sequence (they are never white space).
std::optional<Decoded> decodeAt(std::string_view text, std::size_t at) {
    const auto lead = static_cast<std::uint8_t>(text[at]);
    std::size_t length = 0;
    char32_t value = 0;
    if (lead < 0x80) return Decoded{lead, 1};
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
    } else {
        // A continuation byte (10xxxxxx) or a byte from 0xF8 up cannot start a sequence.
        return std::nullopt;
    }
    if (at + length > text.size()) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<std::uint8_t>(text[at + i]);
        if ((byte & 0xC0) != 0x80) return std::nullopt;
        // Each continuation byte adds six bits: E3 80 80 goes from 0x3 to 0xC0 to 0x3000, the
        // full-width space.
        value = (value << 6) | (byte & 0x3F);
    }
    return Decoded{value, length};
}

}  // namespace

bool isWhiteSpaceOrLineBreak(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trimmingWhiteSpace(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        const auto decoded = decodeAt(text, begin);
        if (!decoded || !isWhiteSpaceOrLineBreak(decoded->codePoint)) break;
        begin += decoded->length;
    }
    std::size_t end = text.size();
    // Text of white space alone already has begin at its end, so this loop is skipped and the
    // result is empty.
    while (end > begin) {
        // Step back to the start of the last code point.
        std::size_t start = end - 1;
        while (start > begin && end - start < 4 && (static_cast<std::uint8_t>(text[start]) & 0xC0) == 0x80) --start;
        const auto decoded = decodeAt(text, start);
        // The sequence must end exactly at `end`: in "x", space, 0x80 the step back lands on the
        // space, whose length 1 falls short, so the stray byte stays.
        if (!decoded || start + decoded->length != end || !isWhiteSpaceOrLineBreak(decoded->codePoint)) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

}  // namespace perchlight
