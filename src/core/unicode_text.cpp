#include "core/unicode_text.h"

#include "core/icu_strings.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

namespace perchlight::unicode {

namespace {

constexpr char32_t replacement = 0xFFFD;

// A code point from ICU's decoders, or U+FFFD where they report ill-formed text.
char32_t decoded(UChar32 c) { return c < 0 ? replacement : static_cast<char32_t>(c); }

// Creating a break iterator loads rules; one per thread is reused.
icu::BreakIterator* characterBreaks() {
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> created(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        return U_SUCCESS(status) ? std::move(created) : nullptr;
    }();
    return iterator.get();
}

// Calls `boundary(offset)` for every grapheme boundary after the start of
// the UTF-8 text (offsets in bytes); stops when it returns false.
template <typename Visit>
void visitGraphemeEnds(std::string_view text, Visit boundary) {
    if (text.empty()) return;
    icu::BreakIterator* breaks = characterBreaks();
    UErrorCode status = U_ZERO_ERROR;
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    if (breaks == nullptr || U_FAILURE(status)) {
        utext_close(utext);
        boundary(static_cast<int64_t>(text.size()));  // whole text as one, rather than nothing
        return;
    }
    breaks->setText(utext, status);
    breaks->first();
    for (int32_t end = breaks->next(); end != icu::BreakIterator::DONE; end = breaks->next()) {
        if (!boundary(static_cast<int64_t>(end))) break;
    }
    // The iterator keeps a shallow copy of the text; leave it on nothing.
    static const icu::UnicodeString nothing;
    breaks->setText(nothing);
    utext_close(utext);
}

}  // namespace

std::u32string decode(std::string_view utf8) {
    std::u32string out;
    out.reserve(utf8.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
    const int64_t length = static_cast<int64_t>(utf8.size());
    for (int64_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        out.push_back(decoded(c));
    }
    return out;
}

std::string encode(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = replacement;
        char bytes[U8_MAX_LENGTH];
        int32_t length = 0;
        U8_APPEND_UNSAFE(bytes, length, static_cast<UChar32>(c));
        out.append(bytes, static_cast<std::size_t>(length));
    }
    return out;
}

bool isValidUtf8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const int64_t length = static_cast<int64_t>(text.size());
    for (int64_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (c < 0) return false;
    }
    return true;
}

bool isControlOrFormat(char32_t c) {
    const auto type = u_charType(static_cast<UChar32>(c));
    return type == U_CONTROL_CHAR || type == U_FORMAT_CHAR;
}

bool isHorizontalSpace(char32_t c) { return c == U'\t' || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR; }

bool isLineBreak(char32_t c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029; }

bool isLetterOrNumber(char32_t c) {
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

std::string upper(std::string_view text) { return utf8(utf16(text).toUpper(icu::Locale::getRoot())); }

std::string lower(std::string_view text) { return utf8(utf16(text).toLower(icu::Locale::getRoot())); }

std::vector<std::u32string> graphemes(std::u32string_view text) {
    std::vector<std::u32string> out;
    const std::string bytes = encode(text);
    int64_t start = 0;
    visitGraphemeEnds(bytes, [&](int64_t end) {
        out.push_back(decode(
            std::string_view(bytes).substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start))));
        start = end;
        return true;
    });
    return out;
}

std::size_t graphemeCount(std::string_view text) {
    // ASCII text (labels counted on every redraw) breaks between any two
    // characters but CR LF, with no need to walk the rules.
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::size_t count = text.size();
        for (std::size_t i = 1; i < text.size(); ++i)
            if (text[i - 1] == '\r' && text[i] == '\n') --count;
        return count;
    }
    std::size_t count = 0;
    visitGraphemeEnds(text, [&](int64_t) {
        ++count;
        return true;
    });
    return count;
}

std::string prefixGraphemes(std::string_view text, std::size_t count) {
    // Fewer bytes than the limit cannot hold more characters than the limit.
    if (text.size() <= count) return std::string(text);
    std::size_t seen = 0;
    int64_t cut = static_cast<int64_t>(text.size());
    if (count == 0) return std::string();
    visitGraphemeEnds(text, [&](int64_t end) {
        if (++seen < count) return true;
        cut = end;
        return false;
    });
    return std::string(text.substr(0, static_cast<std::size_t>(cut)));
}

}  // namespace perchlight::unicode
