/*
 * Turns base64 text or image bytes into a small thumbnail and a tint, and draws a fixed demo
 * picture. decodeArtwork() chains the steps: a text length check, strict decoding,
 * artworkThumbnail(), then averageColor() over the thumbnail rather than the full image. Cheap
 * checks come first, so oversized input is refused before its pixels are decoded. If no thumbnail
 * results, the null image and orange tint set at the start are returned.
 */
#include "media/artwork.h"

#include <algorithm>
#include <cmath>

#include <QBuffer>
#include <QFont>
#include <QFontDatabase>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

namespace perchlight {

QColor systemOrangeColor() { return QColor::fromRgb(255, 149, 0); }

std::optional<QImage> artworkThumbnail(const QByteArray& bytes) {
    if (bytes.size() > artworkByteLimit || bytes.isEmpty()) return std::nullopt;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // Only the header is read here.
    const QSize declared = reader.size();
    // A format that cannot report its size without decoding gives an invalid size and is refused
    // here too.
    if (!declared.isValid() || declared.isEmpty()) return std::nullopt;
    // The side limit alone would admit 16384 x 16384, about 268 million pixels. With the pixel
    // limit, 16384 x 2197 passes and 16384 x 2198 does not.
    if (declared.width() > artworkLargestSide || declared.height() > artworkLargestSide ||
        static_cast<qint64>(declared.width()) * declared.height() > artworkLargestPixelCount)
        return std::nullopt;

    const int longer = std::max(declared.width(), declared.height());
    QSize target = declared;
    if (longer > artworkThumbnailSide) {
        const double scale = static_cast<double>(artworkThumbnailSide) / longer;
        // 1000 x 500 gives a scale of 0.256 and a target of 256 x 128. For 4000 x 3 the short side
        // rounds to 0, so the lower bound of 1 keeps the size valid. Smaller images are not
        // enlarged.
        target = QSize(std::max(1, static_cast<int>(std::lround(declared.width() * scale))),
                       std::max(1, static_cast<int>(std::lround(declared.height() * scale))));
        // Formats that can decode straight to a smaller size (JPEG) never
        // hold the full image; the others are scaled after decoding.
        if (reader.supportsOption(QImageIOHandler::ScaledSize)) reader.setScaledSize(target);
    }
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    // Tests the decoded image, not the declared size, because the reader may already have scaled
    // it. The square box works whichever way the file's orientation turned the picture.
    if (std::max(image.width(), image.height()) > artworkThumbnailSide)
        image = image.scaled(artworkThumbnailSide, artworkThumbnailSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    image.setDevicePixelRatio(1);
    return image;
}

std::optional<QColor> averageColor(const QImage& image) {
    if (image.isNull()) return std::nullopt;
    // This format fixes the byte order as red, green, blue, alpha, which the indexes below rely
    // on, and has the colours already multiplied by alpha.
    const QImage pixels = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    double red = 0, green = 0, blue = 0, alpha = 0;
    for (int y = 0; y < pixels.height(); ++y) {
        const uchar* row = pixels.constScanLine(y);
        for (int x = 0; x < pixels.width(); ++x) {
            red += row[4 * x];
            green += row[4 * x + 1];
            blue += row[4 * x + 2];
            alpha += row[4 * x + 3];
        }
    }
    if (alpha <= 0) return std::nullopt;
    // Premultiplied sums divided by the summed alpha: the colour of what shows.
    const auto channel = [alpha](double sum) {
        // An opaque red pixel beside a half-transparent blue one (0, 0, 128, 128) sums to red 255,
        // blue 128 and alpha 383, giving red 170 and blue 85.
        return std::clamp(static_cast<int>(std::lround(sum * 255 / alpha)), 0, 255);
    };
    return QColor::fromRgb(channel(red), channel(green), channel(blue), 255);
}

DecodedArtwork decodeArtwork(const std::string& base64Text) {
    DecodedArtwork result{QImage(), systemOrangeColor()};
    // Base64 of 9 MiB is 12 MiB of text: anything longer cannot pass.
    if (base64Text.size() > static_cast<std::size_t>(artworkByteLimit) / 3 * 4 + 4) return result;
    // The raw-data wrapper does not copy the text, which outlives this call. The abort option
    // makes an invalid character fail the decoding instead of being skipped.
    const auto decoded = QByteArray::fromBase64Encoding(
        QByteArray::fromRawData(base64Text.data(), static_cast<qsizetype>(base64Text.size())),
        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return result;
    const auto thumbnail = artworkThumbnail(*decoded);
    if (!thumbnail) return result;
    result.image = *thumbnail;
    // A fully transparent thumbnail has no average, so it is returned with the orange tint.
    if (const auto colour = averageColor(result.image)) result.tint = *colour;
    return result;
}

namespace {

QImage drawDemoArtwork() {
    constexpr int side = 256;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The drawing is given with its origin at the bottom left.
    painter.translate(0, side);
    // From here y maps to 256 - y: the ellipse spanning 100 to 205 lands between rows 51 and 156.
    painter.scale(1, -1);
    // A new QImage has uninitialised pixels, so this fill must cover the whole canvas before
    // anything else is drawn.
    painter.fillRect(QRectF(0, 0, side, side), QColor::fromRgbF(0.87f, 0.69f, 0.46f));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0.96f, 0.85f, 0.59f));
    painter.drawEllipse(QRectF(114, 100, 105, 105));
    const struct {
        double height;
        QColor colour;
    } hills[] = {
        {90, QColor::fromRgbF(0.79f, 0.39f, 0.25f)},
        {60, QColor::fromRgbF(0.58f, 0.27f, 0.23f)},
        {30, QColor::fromRgbF(0.32f, 0.31f, 0.24f)},
    };
    // Drawn from tallest to lowest, so later hills overlap earlier ones. The paths run from -20 to
    // 280, which puts their side edges outside the canvas.
    for (const auto& hill : hills) {
        QPainterPath path(QPointF(-20, 0));
        path.lineTo(-20, hill.height);
        path.cubicTo(QPointF(75, hill.height + 100), QPointF(190, hill.height - 60), QPointF(280, hill.height + 25));
        path.lineTo(280, 0);
        path.closeSubpath();
        painter.setBrush(hill.colour);
        painter.drawPath(path);
    }
    // Text drawn under the flipped transform would come out upside down.
    painter.resetTransform();
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(27);
    font.setWeight(QFont::Black);
    font.setLetterSpacing(QFont::AbsoluteSpacing, -1);
    painter.setFont(font);
    painter.setPen(QColor::fromRgbF(0.28f, 0.24f, 0.19f));
    // The two lines sit with their lower edge 173 points above the bottom.
    const QFontMetricsF metrics(font);
    // With a line spacing of 32, top is 19 and the block ends at 83, which is 256 - 173.
    const double top = side - 173 - 2 * metrics.lineSpacing();
    painter.drawText(QRectF(20, top, side - 20, 2 * metrics.lineSpacing()), Qt::AlignLeft | Qt::AlignTop,
                     QStringLiteral("SOFT\nFOCUS"));
    painter.end();
    return image;
}

}  // namespace

const QImage& demoArtwork() {
    static const QImage image = drawDemoArtwork();
    return image;
}

}  // namespace perchlight
