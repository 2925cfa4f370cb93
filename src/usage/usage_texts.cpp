#include "usage/usage_texts.h"

#include <algorithm>
#include <cmath>

#include "core/unicode_text.h"

namespace perchlight {

std::string usedPercentText(double usedPercent) {
    return std::to_string(static_cast<long long>(std::round(usedPercent)));
}

std::string compactDuration(double seconds) {
    constexpr double cap = 52'560'000;  // minutes in 100 years of 365 days
    const double rounded = std::isfinite(seconds) ? std::ceil(seconds / 60) : cap;
    const long long m = static_cast<long long>(std::clamp(rounded, -cap, cap));
    if (m >= 1440) return std::to_string(m / 1440) + "d " + std::to_string((m % 1440) / 60) + "h";
    if (m >= 60) return std::to_string(m / 60) + "h " + std::to_string(m % 60) + "m";
    return std::to_string(std::max(m, 1LL)) + "m";
}

std::string capitalizedPlan(const std::string& plan) {
    std::string result;
    bool wordStart = true;
    for (const char32_t c : decodeUtf8(plan)) {
        const std::u32string one(1, c);
        const bool space = c == U' ' || c == U'\t' || c == U'\n' || c == U'-' || c == U'_';
        result += wordStart ? uppercased(encodeUtf8(one)) : lowercased(encodeUtf8(one));
        wordStart = space;
    }
    return result;
}

}  // namespace perchlight
