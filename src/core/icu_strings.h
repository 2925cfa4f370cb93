#pragma once

// Between ICU's UTF-16 strings and the UTF-8 the rest of the app keeps; for
// the files of core that call ICU.

#include <string>
#include <string_view>

#include <unicode/unistr.h>

namespace perchlight {

inline std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

inline icu::UnicodeString utf16(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

}  // namespace perchlight
