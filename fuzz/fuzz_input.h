#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

namespace perchlight::fuzz {

inline std::string_view text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The input cut at its first NUL byte, for decoders that take two texts.
inline std::pair<std::string_view, std::string_view> twoTexts(const std::uint8_t* data, std::size_t size) {
    const std::string_view all = text(data, size);
    const auto cut = all.find('\0');
    if (cut == std::string_view::npos) return {all, {}};
    return {all.substr(0, cut), all.substr(cut + 1)};
}

// Runs a decoder that reports unreadable input by throwing.
template <typename Decode>
void refusing(Decode&& decode) {
    try {
        decode();
    } catch (const std::exception&) {}
}

}  // namespace perchlight::fuzz
