#pragma once

#include <cstddef>
#include <string>

namespace perchlight {

// The first `limit` user-perceived characters (grapheme clusters) of UTF-8
// text, never splitting a cluster; the text itself when it is not longer.
std::string graphemePrefix(const std::string& text, std::size_t limit);

}  // namespace perchlight
