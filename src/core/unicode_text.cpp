#include "core/unicode_text.h"

namespace perchlight {

namespace {

constexpr char32_t replacement = 0xFFFD;

bool inRange(char32_t c, char32_t low, char32_t high) { return c >= low && c <= high; }
bool isEven(char32_t c) { return c % 2 == 0; }

// Simple one-to-one mappings; the one-to-many cases are handled by the callers.
char32_t lowerOf(char32_t c) {
    if (inRange(c, U'A', U'Z')) return c + 32;
    if (inRange(c, 0xC0, 0xDE) && c != 0xD7) return c + 32;
    if ((inRange(c, 0x100, 0x12F) || inRange(c, 0x132, 0x137) || inRange(c, 0x14A, 0x177)) && isEven(c)) return c + 1;
    if ((inRange(c, 0x139, 0x148) || inRange(c, 0x179, 0x17E)) && !isEven(c)) return c + 1;
    if (c == 0x178) return 0xFF;
    if (c == 0x386) return 0x3AC;
    if (inRange(c, 0x388, 0x38A)) return c + 37;
    if (c == 0x38C) return 0x3CC;
    if (inRange(c, 0x38E, 0x38F)) return c + 63;
    if ((inRange(c, 0x391, 0x3A1) || inRange(c, 0x3A3, 0x3AB))) return c + 32;
    if (inRange(c, 0x400, 0x40F)) return c + 80;
    if (inRange(c, 0x410, 0x42F)) return c + 32;
    if ((inRange(c, 0x460, 0x481) || inRange(c, 0x48A, 0x4BF) || inRange(c, 0x4D0, 0x52F)) && isEven(c)) return c + 1;
    if (c == 0x4C0) return 0x4CF;
    if (inRange(c, 0x4C1, 0x4CE) && !isEven(c)) return c + 1;
    if (inRange(c, 0x531, 0x556)) return c + 48;
    if ((inRange(c, 0x1E00, 0x1E95) || inRange(c, 0x1EA0, 0x1EFF)) && isEven(c)) return c + 1;
    if (c == 0x1E9E) return 0xDF;
    if (inRange(c, 0xFF21, 0xFF3A)) return c + 32;
    return c;
}

char32_t upperOf(char32_t c) {
    if (inRange(c, U'a', U'z')) return c - 32;
    if (inRange(c, 0xE0, 0xFE) && c != 0xF7) return c - 32;
    if (c == 0xB5) return 0x39C;
    if (c == 0xFF) return 0x178;
    if ((inRange(c, 0x101, 0x12F) || inRange(c, 0x133, 0x137) || inRange(c, 0x14B, 0x177)) && !isEven(c)) return c - 1;
    if ((inRange(c, 0x13A, 0x148) || inRange(c, 0x17A, 0x17E)) && isEven(c)) return c - 1;
    if (c == 0x131) return U'I';
    if (c == 0x17F) return U'S';
    if (c == 0x3AC) return 0x386;
    if (inRange(c, 0x3AD, 0x3AF)) return c - 37;
    if (c == 0x3CC) return 0x38C;
    if (inRange(c, 0x3CD, 0x3CE)) return c - 63;
    if (c == 0x3C2) return 0x3A3;
    if ((inRange(c, 0x3B1, 0x3C1) || inRange(c, 0x3C3, 0x3CB))) return c - 32;
    if (inRange(c, 0x430, 0x44F)) return c - 32;
    if (inRange(c, 0x450, 0x45F)) return c - 80;
    if ((inRange(c, 0x461, 0x481) || inRange(c, 0x48B, 0x4BF) || inRange(c, 0x4D1, 0x52F)) && !isEven(c)) return c - 1;
    if (c == 0x4CF) return 0x4C0;
    if (inRange(c, 0x4C2, 0x4CE) && isEven(c)) return c - 1;
    if (inRange(c, 0x561, 0x586)) return c - 48;
    if ((inRange(c, 0x1E01, 0x1E95) || inRange(c, 0x1EA1, 0x1EFF)) && !isEven(c)) return c - 1;
    if (inRange(c, 0xFF41, 0xFF5A)) return c - 32;
    return c;
}

bool isExtending(char32_t c) {
    return inRange(c, 0x300, 0x36F) || inRange(c, 0x483, 0x489) || inRange(c, 0x591, 0x5BD) ||
           inRange(c, 0x610, 0x61A) || inRange(c, 0x64B, 0x65F) || inRange(c, 0x900, 0x903) ||
           inRange(c, 0x93A, 0x94F) || inRange(c, 0xE31, 0xE31) || inRange(c, 0xE34, 0xE3A) ||
           inRange(c, 0xE47, 0xE4E) || inRange(c, 0x1AB0, 0x1AFF) || inRange(c, 0x1DC0, 0x1DFF) ||
           inRange(c, 0x200C, 0x200D) || inRange(c, 0x20D0, 0x20FF) || inRange(c, 0x3099, 0x309A) ||
           inRange(c, 0xFE00, 0xFE0F) || inRange(c, 0xFE20, 0xFE2F) || inRange(c, 0x1F3FB, 0x1F3FF) ||
           inRange(c, 0xE0020, 0xE007F) || inRange(c, 0xE0100, 0xE01EF);
}

bool isRegionalIndicator(char32_t c) { return inRange(c, 0x1F1E6, 0x1F1FF); }

bool isControl(char32_t c) { return c < 0x20 || inRange(c, 0x7F, 0x9F); }

}  // namespace

std::u32string decodeUtf8(std::string_view text) {
    std::u32string result;
    result.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int length = 0;
        char32_t c = 0;
        char32_t minimum = 0;
        if (lead < 0x80) {
            result.push_back(lead);
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2, c = lead & 0x1F, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, c = lead & 0x0F, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, c = lead & 0x07, minimum = 0x10000;
        } else {
            result.push_back(replacement);
            ++i;
            continue;
        }
        int read = 1;
        for (; read < length && i + read < text.size(); ++read) {
            const auto next = static_cast<unsigned char>(text[i + read]);
            if ((next & 0xC0) != 0x80) break;
            c = (c << 6) | (next & 0x3F);
        }
        if (read != length || c < minimum || c > 0x10FFFF || inRange(c, 0xD800, 0xDFFF)) {
            result.push_back(replacement);
            i += read;
            continue;
        }
        result.push_back(c);
        i += length;
    }
    return result;
}

std::string encodeUtf8(std::u32string_view text) {
    std::string result;
    for (char32_t c : text) {
        if (c > 0x10FFFF || inRange(c, 0xD800, 0xDFFF)) c = replacement;
        if (c < 0x80) {
            result.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            result.push_back(static_cast<char>(0xC0 | (c >> 6)));
            result.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            result.push_back(static_cast<char>(0xE0 | (c >> 12)));
            result.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            result.push_back(static_cast<char>(0xF0 | (c >> 18)));
            result.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return result;
}

std::string lowercased(std::string_view text) {
    std::u32string result;
    for (const char32_t c : decodeUtf8(text)) {
        if (c == 0x130) {
            result += U"i\u0307";
        } else {
            result.push_back(lowerOf(c));
        }
    }
    return encodeUtf8(result);
}

std::string uppercased(std::string_view text) {
    std::u32string result;
    for (const char32_t c : decodeUtf8(text)) {
        if (c == 0xDF) {
            result += U"SS";
        } else {
            result.push_back(upperOf(c));
        }
    }
    return encodeUtf8(result);
}

std::size_t graphemeCount(std::string_view text) {
    const std::u32string points = decodeUtf8(text);
    std::size_t count = 0;
    bool afterJoiner = false;
    bool openFlag = false;  // a regional indicator waiting for its partner
    for (std::size_t i = 0; i < points.size(); ++i) {
        const char32_t c = points[i];
        const char32_t previous = i > 0 ? points[i - 1] : 0;
        bool joins = false;
        if (i > 0 && !isControl(previous) && !isControl(c)) {
            if (isExtending(c) || afterJoiner) joins = true;
            if (isRegionalIndicator(c) && openFlag) joins = true;
        }
        if (i > 0 && previous == U'\r' && c == U'\n') joins = true;
        if (!joins) ++count;
        afterJoiner = c == 0x200D;
        openFlag = isRegionalIndicator(c) && !(joins && openFlag);
    }
    return count;
}

bool isControlOrFormat(char32_t c) {
    if (isControl(c)) return true;
    return c == 0xAD || inRange(c, 0x600, 0x605) || c == 0x61C || c == 0x6DD || c == 0x70F ||
           inRange(c, 0x890, 0x891) || c == 0x8E2 || c == 0x180E || inRange(c, 0x200B, 0x200F) ||
           inRange(c, 0x202A, 0x202E) || inRange(c, 0x2060, 0x2064) || inRange(c, 0x2066, 0x206F) ||
           c == 0xFEFF || inRange(c, 0xFFF9, 0xFFFB) || c == 0x110BD || c == 0x110CD ||
           inRange(c, 0x13430, 0x1343F) || inRange(c, 0x1BCA0, 0x1BCA3) || inRange(c, 0x1D173, 0x1D17A) ||
           c == 0xE0001 || inRange(c, 0xE0020, 0xE007F);
}

}  // namespace perchlight
