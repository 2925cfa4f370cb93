// A dock's strut properties, as another program set them on its window, and
// the edge KWin shows it at.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/panel_strut.h"
#include "fuzz_input.h"

namespace {

std::uint32_t takeCardinal(const std::uint8_t*& data, std::size_t& size) {
    std::uint32_t value = 0;
    const std::size_t taken = size < sizeof value ? size : sizeof value;
    std::memcpy(&value, data, taken);
    data += taken;
    size -= taken;
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace perchlight;
    if (size < 2) return 0;
    // The first two bytes say how many cardinals each property holds: a
    // property may be short, long or missing.
    const std::size_t partialCount = data[0] % 16;
    const std::size_t wholeCount = data[1] % 8;
    data += 2;
    size -= 2;
    const Size desktop{static_cast<double>(takeCardinal(data, size) % 70000),
                       static_cast<double>(takeCardinal(data, size) % 70000)};
    std::vector<std::uint32_t> partial, whole;
    for (std::size_t i = 0; i < partialCount; ++i) partial.push_back(takeCardinal(data, size));
    for (std::size_t i = 0; i < wholeCount; ++i) whole.push_back(takeCardinal(data, size));
    if (const auto strut = bottomStrut(partial, whole, desktop)) {
        // Whatever the program said, the stretch lies on the desktop.
        if (strut->x < 0 || strut->y < 0 || strut->width < 0 || strut->height < 0 ||
            strut->x + strut->width > desktop.width || strut->y + strut->height > desktop.height)
            std::abort();
    }
    // Both read any property; the edge comes from the longer one's first value.
    if (bottomStrut(partial, whole, desktop) && keepsNoStrut(partial, whole)) std::abort();
    (void)edgeThatShowsWindow(partial.size() > whole.size() ? partial : whole);
    return 0;
}
