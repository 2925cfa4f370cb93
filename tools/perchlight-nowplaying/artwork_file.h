#pragma once

#include <optional>
#include <string>

#include <QString>

namespace perchlight::nowplaying {

// Reads the artwork a player names by a file:// address and returns it as
// Base64 of a JPEG (PNG when it has transparency) at most 256 pixels on its
// longer side. Other schemes, special files, oversized files and images that
// cannot be decoded give none.
std::optional<std::string> encodeArtwork(const QString& artUrl);

}  // namespace perchlight::nowplaying
