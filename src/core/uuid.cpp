/*
 * Makes, parses and prints 16-byte identifiers. Random ones come from one process-wide engine that
 * threads share behind a mutex. The JSON conversions go through text() and parse(), so an
 * identifier is stored as a string, and one read in lower case is written back in upper case.
 */
#include "core/uuid.h"

#include <mutex>
#include <random>

#include <nlohmann/json.hpp>

namespace perchlight {

Uuid Uuid::random() {
    static std::mutex mutex;
    static std::mt19937_64 engine{std::random_device{}()};
    Uuid uuid;
    {
        // Each draw changes the shared engine's state, so both happen under the lock; a draw fills
        // eight bytes, lowest first.
        std::lock_guard lock(mutex);
        for (int half = 0; half < 2; ++half) {
            const std::uint64_t bits = engine();
            for (int i = 0; i < 8; ++i) uuid.bytes[half * 8 + i] = static_cast<std::uint8_t>(bits >> (8 * i));
        }
    }
    // Sets the fixed version and variant bits: 0xFF in byte 6 becomes 0x4F, and 0xFF in byte 8
    // becomes 0xBF.
    uuid.bytes[6] = static_cast<std::uint8_t>((uuid.bytes[6] & 0x0F) | 0x40);
    uuid.bytes[8] = static_cast<std::uint8_t>((uuid.bytes[8] & 0x3F) | 0x80);
    return uuid;
}

namespace {
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
bool isHyphenPosition(std::size_t i) { return i == 8 || i == 13 || i == 18 || i == 23; }
}  // namespace

std::optional<Uuid> Uuid::parse(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    Uuid uuid;
    std::size_t byte = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (isHyphenPosition(i)) {
            if (text[i] != '-') return std::nullopt;
            ++i;
            continue;
        }
        // The last pair starts at index 34, so i + 1 stays within the 36 characters.
        const int high = hexValue(text[i]);
        const int low = hexValue(text[i + 1]);
        if (high < 0 || low < 0 || isHyphenPosition(i + 1)) return std::nullopt;
        uuid.bytes[byte++] = static_cast<std::uint8_t>(high * 16 + low);
        i += 2;
    }
    return uuid;
}

std::string Uuid::text() const {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0x0F];
    }
    return out;
}

void to_json(nlohmann::json& json, const Uuid& uuid) { json = uuid.text(); }

void from_json(const nlohmann::json& json, Uuid& uuid) {
    const auto parsed = json.is_string() ? Uuid::parse(json.get_ref<const std::string&>()) : std::nullopt;
    // Non-strings and malformed strings fail alike, before uuid is touched.
    if (!parsed) throw nlohmann::json::type_error::create(302, "not a UUID", &json);
    uuid = *parsed;
}

}  // namespace perchlight
