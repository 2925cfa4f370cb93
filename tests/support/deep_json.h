#pragma once

#include <cstddef>
#include <string>

namespace test_support {

// JSON text of `levels` arrays inside one another: deep enough, at 200,000
// levels, to overflow the stack of anything that recurses once per level.
inline std::string nestedArrays(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

inline constexpr std::size_t stackBreakingDepth = 200'000;

}  // namespace test_support
