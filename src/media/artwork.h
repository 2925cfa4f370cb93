#pragma once

#include <optional>
#include <string>

#include <QByteArray>
#include <QColor>
#include <QImage>

namespace perchlight {

// Artwork files above this size are refused without being opened.
inline constexpr qsizetype artworkByteLimit = 9 * 1024 * 1024;
// The thumbnail's longer side, in pixels (and points: one pixel per point).
inline constexpr int artworkThumbnailSide = 256;
// Images whose declared size passes these bounds are refused before they are
// decoded: a small compressed file can unpack into gigabytes of pixels.
inline constexpr int artworkLargestSide = 16384;
inline constexpr qint64 artworkLargestPixelCount = 36'000'000;

// The colour of the media card's backdrop when there is no artwork colour.
QColor systemOrangeColor();

// Image file bytes to a thumbnail at most 256 pixels on its longer side,
// with the file's orientation applied; none for too many bytes, an absurd
// pixel size or bytes that are no image. Safe on any thread.
std::optional<QImage> artworkThumbnail(const QByteArray& bytes);

// The image's area-average colour, opaque; transparent pixels weigh nothing.
// None for a null image or one without a visible pixel.
std::optional<QColor> averageColor(const QImage& image);

// Base64 artwork text to the thumbnail and its tint, as the media service
// publishes them: no image and orange when the text or the bytes are bad.
struct DecodedArtwork {
    QImage image;  // null when there is none
    QColor tint;
};
DecodedArtwork decodeArtwork(const std::string& base64Text);

// The 256 x 256 artwork of the preview mode's demonstration tracks, drawn on
// first use. Needs a GUI application (fonts).
const QImage& demoArtwork();

}  // namespace perchlight
