/*
 * Turns the core's corner shapes into Qt painter paths, and paints shadows, strokes and fills for
 * them. Outlines come from CornerGeometry and pass through painterPath, which flattens their arcs.
 * A shadow is drawn into an alpha mask, blurred, tinted and kept in a small cache for each thread,
 * so that painting it again is one image draw. The tiled stroke and banded fill first ask
 * wholeDeviceScale whether clips can land on device pixels, and draw in one go where they cannot.
 */
#include "platform/corner_drawing.h"

#include <algorithm>
#include <cmath>
#include <variant>
#include <vector>

#include <QImage>
#include <QPainter>
#include <QPen>
#include <QTransform>

namespace perchlight {

Rect toRect(const QRectF& rect) { return {rect.x(), rect.y(), rect.width(), rect.height()}; }

QRectF toQRectF(const Rect& rect) { return {rect.x, rect.y, rect.width, rect.height}; }

QColor toQColor(const RgbaColor& color) {
    return QColor::fromRgbF(static_cast<float>(color.red), static_cast<float>(color.green),
                            static_cast<float>(color.blue), static_cast<float>(color.alpha));
}

QPainterPath painterPath(const ShapePath& shape) {
    constexpr double arcStep = 0.02;  // radians: well under a tenth of a point off at the corner's size
    QPainterPath path;
    for (const auto& element : shape.elements) {
        if (const auto* move = std::get_if<ShapePath::MoveTo>(&element)) {
            path.moveTo(move->point.x, move->point.y);
        } else if (const auto* line = std::get_if<ShapePath::LineTo>(&element)) {
            path.lineTo(line->point.x, line->point.y);
        } else if (const auto* arc = std::get_if<ShapePath::ArcTo>(&element)) {
            const double sweep = arc->endAngle - arc->startAngle;
            // A quarter turn of about 1.571 radians gives ceil(78.54) = 79 segments; an arc
            // without sweep still gets one. The sweep keeps its sign below, so arcs run either way
            // round.
            const int segments = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / arcStep)));
            const Point start = arc->pointAt(arc->startAngle);
            // An arc that opens the path has no current point to be joined to, so it starts there;
            // a later one is joined by a line.
            if (path.elementCount() == 0) {
                path.moveTo(start.x, start.y);
            } else {
                path.lineTo(start.x, start.y);
            }
            for (int i = 1; i <= segments; ++i) {
                // Each angle is worked out from the start angle, so rounding does not add up from
                // one segment to the next.
                const Point point = arc->pointAt(arc->startAngle + sweep * i / segments);
                path.lineTo(point.x, point.y);
            }
        } else {
            path.closeSubpath();
        }
    }
    return path;
}

QPainterPath CornerShape::path(const QRectF& rect) const {
    return painterPath(CornerGeometry::path(toRect(rect), corner, style));
}

QPainterPath CornerProgressEdge::path(const QRectF& rect, double from, double through) const {
    return painterPath(CornerGeometry::progressPath(toRect(rect), corner, style, outset, from, through));
}

namespace {

// One horizontal and one vertical running-average pass over the alpha channel.
void boxBlurAlpha(std::vector<float>& alpha, int width, int height, int radius) {
    if (radius <= 0) return;
    std::vector<float> line(static_cast<std::size_t>(std::max(width, height)));
    const float scale = 1.0F / static_cast<float>(2 * radius + 1);
    auto pass = [&](int count, int length, auto index) {
        for (int c = 0; c < count; ++c) {
            float sum = 0;
            // The first window is centred on pixel 0, and places beyond an end repeat the end
            // pixel. With radius 1 the values 0, 3, 6 give sums 0+0+3, 0+3+6 and 3+6+6, so
            // averages 1, 3 and 5.
            for (int i = -radius; i <= radius; ++i) sum += alpha[index(c, std::clamp(i, 0, length - 1))];
            for (int i = 0; i < length; ++i) {
                // Results wait in `line` because the window still has to subtract the unblurred
                // values behind it. Each step adds one value and drops one, so the cost does not
                // grow with the radius.
                line[static_cast<std::size_t>(i)] = sum * scale;
                sum += alpha[index(c, std::min(i + radius + 1, length - 1))];
                sum -= alpha[index(c, std::max(i - radius, 0))];
            }
            for (int i = 0; i < length; ++i) alpha[index(c, i)] = line[static_cast<std::size_t>(i)];
        }
    };
    // Rows first, then columns over the result; only the index function differs between the two.
    pass(height, width, [width](int row, int x) { return static_cast<std::size_t>(row * width + x); });
    pass(width, height, [width](int column, int y) { return static_cast<std::size_t>(y * width + column); });
}

// A blurred shadow, ready to draw.
struct SoftShadow {
    QPainterPath outline;
    QRgb color = 0;
    double radius = 0;
    QPointF offset;
    QPoint topLeft;
    QImage image;
};

QImage blurredShadow(const QPainterPath& outline, const QColor& color, double radius, QPointF offset, QRect area);

// Cards redraw their backdrop (and the badge and mark theirs) on every
// repaint, often with the same outline: the last few blurs are kept, so a
// repaint only draws the picture again.
const SoftShadow& cachedShadow(const QPainterPath& outline, const QColor& color, double radius, QPointF offset,
                               QRect area) {
    constexpr std::size_t capacity = 8;
    thread_local std::vector<SoftShadow> recent;  // most recent last
    const QRgb rgba = color.rgba();
    // Everything that shapes the picture has to match. The outline is compared last, once the
    // cheaper fields agree.
    const auto found = std::find_if(recent.begin(), recent.end(), [&](const SoftShadow& shadow) {
        return shadow.color == rgba && shadow.radius == radius && shadow.offset == offset &&
               shadow.topLeft == area.topLeft() && shadow.image.size() == area.size() && shadow.outline == outline;
    });
    if (found != recent.end()) {
        // Moves the hit to the end and keeps the order of the rest: A B C D with a hit on B
        // becomes A C D B. The front is therefore the entry unused for longest, and the one
        // dropped when the cache is full.
        std::rotate(found, found + 1, recent.end());
    } else {
        if (recent.size() == capacity) recent.erase(recent.begin());
        QImage image = blurredShadow(outline, color, radius, offset, area);
        recent.push_back({outline, rgba, radius, offset, area.topLeft(), std::move(image)});
    }
    // Both branches leave the wanted entry last. The reference holds only until the next call on
    // this thread, which may move or drop entries.
    return recent.back();
}

QImage blurredShadow(const QPainterPath& outline, const QColor& color, double radius, QPointF offset, QRect area) {
    QImage mask(area.size(), QImage::Format_Alpha8);
    // A new QImage's pixels are uninitialised, so they are cleared before drawing.
    mask.fill(0);
    {
        // The block ends the painter before the mask's pixels are read.
        QPainter maskPainter(&mask);
        maskPainter.setRenderHint(QPainter::Antialiasing);
        // Puts the area's corner at pixel (0, 0). With the area at (10, 20) and an offset of (0,
        // 4), the outline's point (30, 40) lands on (20, 24).
        maskPainter.translate(-area.topLeft() + offset);
        maskPainter.fillPath(outline, Qt::black);
    }
    const int width = mask.width();
    const int height = mask.height();
    std::vector<float> alpha(static_cast<std::size_t>(width * height));
    for (int y = 0; y < height; ++y) {
        // Read a row at a time, since an image's rows may be padded beyond its width.
        const uchar* row = mask.constScanLine(y);
        for (int x = 0; x < width; ++x) alpha[static_cast<std::size_t>(y * width + x)] = row[x] / 255.0F;
    }
    // Three box passes approach a Gaussian whose spread matches the radius.
    const int box = std::max(1, static_cast<int>(std::lround(radius / 2)));
    for (int i = 0; i < 3; ++i) boxBlurAlpha(alpha, width, height, box);

    QImage shadow(area.size(), QImage::Format_ARGB32_Premultiplied);
    const float red = static_cast<float>(color.redF());
    const float green = static_cast<float>(color.greenF());
    const float blue = static_cast<float>(color.blueF());
    const float opacity = static_cast<float>(color.alphaF());
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(shadow.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // The running sums can drift a little past the ends of the range by rounding, hence
            // the clamp.
            const float a = std::clamp(alpha[static_cast<std::size_t>(y * width + x)] * opacity, 0.0F, 1.0F);
            // The premultiplied format wants each colour already scaled by alpha. Adding 0.5
            // rounds: full red at a = 0.5 gives 128 for both red and alpha.
            row[x] = qRgba(static_cast<int>(red * a * 255 + 0.5F), static_cast<int>(green * a * 255 + 0.5F),
                           static_cast<int>(blue * a * 255 + 0.5F), static_cast<int>(a * 255 + 0.5F));
        }
    }
    return shadow;
}

}  // namespace

void paintSoftShadow(QPainter& painter, const QPainterPath& outline, const QColor& color, double radius,
                     QPointF offset) {
    if (outline.isEmpty() || color.alpha() == 0) return;
    // Three blur passes of half the radius each carry ink about 1.5 radii outwards: radius 8 gives
    // boxes reaching 4 pixels, 12 after three passes, and 8 * 1.5 = 12.
    const double spread = std::max(radius, 0.0) * 1.5;
    const QRectF bounds = outline.boundingRect().translated(offset).adjusted(-spread, -spread, spread, spread);
    const QRect area = bounds.toAlignedRect();
    if (area.isEmpty()) return;
    const SoftShadow& shadow = cachedShadow(outline, color, radius, offset, area);
    painter.drawImage(shadow.topLeft, shadow.image);
}

}  // namespace perchlight

namespace perchlight {

int wholeDeviceScale(const QPainter& painter) {
    const QTransform device = painter.deviceTransform();
    const double scale = device.m11();
    const auto whole = [](double value) { return std::abs(value - std::round(value)) < 1e-6; };
    // A scale of 2 moved by (10, 6) gives 2; a scale of 1.25, or a move by half a pixel, gives 0.
    // Mirrored and unevenly scaled painters fail the tests on m11 and m22.
    const bool followsPixels = device.type() <= QTransform::TxScale && device.m22() == scale && scale >= 1 &&
                               whole(scale) && whole(device.dx()) && whole(device.dy());
    return followsPixels ? static_cast<int>(std::lround(scale)) : 0;
}

void strokeInTiles(QPainter& painter, const QPainterPath& path, const QPen& pen, const QRect& area) {
    const double reach = pen.widthF() / 2 + 2;  // caps and joins
    const QRect bounds = path.boundingRect().adjusted(-reach, -reach, reach, reach).toAlignedRect() & area;
    if (bounds.isEmpty()) return;
    const int scale = wholeDeviceScale(painter);
    constexpr int largestTileCount = 256;
    const int tile = scale ? std::max(1, smallTileDevicePixels / scale) : 0;
    // Testing the scale first keeps a zero tile out of the divisions. At scale 2 a tile is 4
    // points: an area of 40 by 20 makes 11 * 6 = 66 tiles, while 100 by 60 would make 26 * 16 =
    // 416 and is stroked once.
    if (!scale || (bounds.width() / tile + 1) * (bounds.height() / tile + 1) > largestTileCount) {
        painter.strokePath(path, pen);
        return;
    }
    for (int y = bounds.top(); y <= bounds.bottom(); y += tile) {
        for (int x = bounds.left(); x <= bounds.right(); x += tile) {
            painter.save();
            // Tiles meet without overlapping, so no antialiased pixel is blended twice.
            // Intersecting keeps the caller's own clip in force, and restore() brings it back for
            // the next tile.
            painter.setClipRect(QRect(x, y, tile, tile) & bounds, Qt::IntersectClip);
            painter.strokePath(path, pen);
            painter.restore();
        }
    }
}

void fillInBands(QPainter& painter, const QPainterPath& path, const QBrush& brush, const QRect& area) {
    // One point of margin keeps the antialiased rim inside the bounds.
    const QRect bounds = path.boundingRect().adjusted(-1, -1, 1, 1).toAlignedRect() & area;
    if (bounds.isEmpty()) return;
    const int scale = wholeDeviceScale(painter);
    constexpr int largestBandCount = 16;
    const int band = scale ? std::max(1, smallTileDevicePixels / scale) : 0;
    // At scale 1 a band is 8 points, so a height of 127 makes 16 bands and is cut, while 128 would
    // make 17 and is filled once.
    if (!scale || bounds.height() / band + 1 > largestBandCount) {
        painter.fillPath(path, brush);
        return;
    }
    for (int y = bounds.top(); y <= bounds.bottom(); y += band) {
        painter.save();
        painter.setClipRect(QRect(bounds.left(), y, bounds.width(), band) & bounds, Qt::IntersectClip);
        painter.fillPath(path, brush);
        painter.restore();
    }
}

}  // namespace perchlight
