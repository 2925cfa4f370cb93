/*
 * Checks and converts the text forms of player ids, commands, seconds and object paths, and
 * derives a bundle identifier from a bus name. The parsers accept a text as a whole or give none,
 * so no half-read value reaches a caller. They keep no state and do not depend on the locale.
 */
#include "player_arguments.h"

#include <charconv>
#include <cmath>

namespace perchlight::nowplaying {

namespace {

bool allDigits(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

std::optional<std::string> bundleFromBusName(std::string_view busName) {
    if (busName.substr(0, mprisPrefix.size()) != mprisPrefix) return std::nullopt;
    std::string_view suffix = busName.substr(mprisPrefix.size());
    // Players that allow several copies add ".instance<pid>" to their name.
    const auto instance = suffix.find(".instance");
    // For "vlc.instance4711" this leaves "vlc". A suffix that is empty, or becomes so by the cut,
    // names no program.
    if (instance != std::string_view::npos) suffix = suffix.substr(0, instance);
    if (suffix.empty()) return std::nullopt;
    return std::string(suffix);
}

std::optional<PlayerAddress> parsePlayerID(std::string_view text) {
    const auto colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const auto digits = text.substr(0, colon);
    const auto bundle = text.substr(colon + 1);
    // Ten digits hold the largest id allowed, 2147483647, and cannot overflow the 64-bit number;
    // 2147483648 also has ten digits and falls to the range check. The split is at the first
    // colon, so the bundle may contain more.
    if (!allDigits(digits) || digits.size() > 10 || bundle.empty()) return std::nullopt;
    std::int64_t pid = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    if (pid < 1 || pid > 2147483647) return std::nullopt;
    return PlayerAddress{pid, std::string(bundle)};
}

std::optional<MediaCommand> parseCommandNumber(std::string_view text) {
    if (!allDigits(text) || text.size() > 2) return std::nullopt;
    int number = 0;
    std::from_chars(text.data(), text.data() + text.size(), number);
    return mediaCommandFromNumber(number);
}

std::optional<double> parseSeconds(std::string_view text) {
    if (text.empty()) return std::nullopt;
    // Keeps out "inf" and "nan", which from_chars would accept.
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-')) return std::nullopt;
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up: "4.2.1" stops at the second dot and is refused. "1e3" gives
    // 1000, while "1e999" is out of range.
    if (result.ec != std::errc{} || result.ptr != text.data() + text.size()) return std::nullopt;
    if (!std::isfinite(value) || value < 0) return std::nullopt;
    return value;
}

bool isValidObjectPath(std::string_view text) {
    if (text.empty() || text.front() != '/') return false;
    if (text.size() == 1) return true;
    if (text.back() == '/') return false;
    // The leading slash was checked above, so a second one at index 1, as in "//a", is already an
    // empty element.
    bool previousSlash = true;
    for (std::size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '/') {
            if (previousSlash) return false;
            previousSlash = true;
            continue;
        }
        const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        if (!allowed) return false;
        previousSlash = false;
    }
    return true;
}

}  // namespace perchlight::nowplaying
