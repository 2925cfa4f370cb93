/*
 * Reads the raw cardinals by which a panel window claims screen space or names its edge. The two
 * strut readers share one rule: a partial list of at least 12 values decides alone, even when its
 * widths are 0, else a whole list of at least 4 does, and shorter lists count as not set.
 */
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
    // The height is capped first, so the rectangle never starts above 0. A strut of 48 from pixel
    // 0 to 1919 on a 1920 by 1080 desktop gives y 1032 and width 1920, as the last pixel is
    // included.
    height = std::min(height, desktop.height);
    if (height <= 0 || first > last) return std::nullopt;
    return Rect{first, desktop.height - height, last - first + 1, height};
}

bool keepsNoStrut(const std::vector<std::uint32_t>& partial, const std::vector<std::uint32_t>& whole) {
    const auto keepsNone = [](const std::vector<std::uint32_t>& widths) {
        return std::all_of(widths.begin(), widths.begin() + std::ptrdiff_t(wholeCount),
                           [](std::uint32_t width) { return width == 0; });
    };
    if (partial.size() >= partialCount) return keepsNone(partial);
    if (whole.size() >= wholeCount) return keepsNone(whole);
    return true;
}

std::optional<ScreenEdge> edgeThatShowsWindow(const std::vector<std::uint32_t>& edgeShow) {
    if (edgeShow.empty()) return std::nullopt;
    // The mask drops the higher bits, so 0x102 still reads as bottom.
    switch (edgeShow.front() & 0xff) {
    case 0: return ScreenEdge::top;
    case 1: return ScreenEdge::right;
    case 2: return ScreenEdge::bottom;
    case 3: return ScreenEdge::left;
    default: return std::nullopt;
    }
}

}  // namespace perchlight
