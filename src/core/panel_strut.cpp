#include "core/panel_strut.h"

#include <algorithm>

namespace perchlight {

namespace {
constexpr std::size_t partialCount = 12;
constexpr std::size_t wholeCount = 4;
constexpr std::size_t bottomWidth = 3;
constexpr std::size_t bottomFirstX = 10;
constexpr std::size_t bottomLastX = 11;
}  // namespace

std::optional<Rect> bottomStrut(const std::vector<std::uint32_t>& partial, const std::vector<std::uint32_t>& whole,
                                Size desktop) {
    if (!(desktop.width > 0) || !(desktop.height > 0)) return std::nullopt;
    double height = 0;
    double first = 0;
    double last = desktop.width - 1;
    if (partial.size() >= partialCount) {
        height = partial[bottomWidth];
        first = partial[bottomFirstX];
        last = std::min<double>(partial[bottomLastX], last);
    } else if (whole.size() >= wholeCount) {
        height = whole[bottomWidth];
    } else {
        return std::nullopt;
    }
    height = std::min(height, desktop.height);
    if (height <= 0 || first > last) return std::nullopt;
    return Rect{first, desktop.height - height, last - first + 1, height};
}

}  // namespace perchlight
