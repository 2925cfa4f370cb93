#include "cards/card_paint_areas.h"

#include <algorithm>

namespace perchlight {

namespace {

// A region this many largest squares' worth or more is painted at once.
constexpr long long largestSeparateSquares = 8;
// More parts than this (a region of many scattered slivers) are painted at once too.
constexpr std::size_t mostSeparateAreas = 32;

bool fits(const QRect& box, int side) { return box.width() <= side && box.height() <= side; }

}  // namespace

std::vector<QRegion> separatelyPaintedAreas(const QRegion& region, int largestSide, int atOnceSide) {
    if (largestSide <= 0 || region.isEmpty()) return {};
    if (fits(region.boundingRect(), std::max(largestSide, atOnceSide))) return {};
    long long size = 0;
    for (const QRect& rect : region) size += static_cast<long long>(rect.width()) * rect.height();
    if (size >= largestSeparateSquares * largestSide * largestSide) return {};
    // Each piece of the region joins the first box it still fits in with.
    // Pieces are cut on one grid, so that rows of a slanting outline (a row
    // each, starting a pixel apart) fall into the same boxes.
    const QPoint origin = region.boundingRect().topLeft();
    const auto gridLine = [&](int at, int start) { return start + (at - start) / largestSide * largestSide; };
    std::vector<QRect> boxes;
    for (const QRect& rect : region) {
        for (int y = gridLine(rect.top(), origin.y()); y <= rect.bottom(); y += largestSide) {
            for (int x = gridLine(rect.left(), origin.x()); x <= rect.right(); x += largestSide) {
                const QRect piece = QRect(x, y, largestSide, largestSide) & rect;
                const auto joined = std::find_if(boxes.begin(), boxes.end(),
                                                 [&](const QRect& box) { return fits(box | piece, largestSide); });
                if (joined != boxes.end()) {
                    *joined |= piece;
                    continue;
                }
                if (boxes.size() == mostSeparateAreas) return {};
                boxes.push_back(piece);
            }
        }
    }
    // A grown box may reach into another's: what an earlier one took is not painted twice.
    std::vector<QRegion> areas;
    QRegion taken;
    for (const QRect& box : boxes) {
        const QRegion area = (region & box) - taken;
        taken += box;
        if (!area.isEmpty()) areas.push_back(area);
    }
    return areas;
}

QRegion deviceRegionOf(const QRegion& region, const QTransform& toDevice) {
    QRegion device;
    for (const QRect& rect : region) device += toDevice.mapRect(QRectF(rect)).toAlignedRect();
    return device;
}

std::vector<DevicePaintArea> devicePaintAreas(const QRegion& deviceRegion, const QTransform& toDevice, int largestSide,
                                              int atOnceSide) {
    if (!toDevice.isInvertible() || toDevice.isRotating()) return {};
    const std::vector<QRegion> areas = separatelyPaintedAreas(deviceRegion, largestSide, atOnceSide);
    const QTransform fromDevice = toDevice.inverted();
    std::vector<DevicePaintArea> parts;
    parts.reserve(areas.size());
    for (const QRegion& area : areas) {
        DevicePaintArea part;
        // A device rectangle maps back to a rectangle of fractional units:
        // kept exact, as a path, it clips to the same pixels again.
        for (const QRect& rect : area) part.clip.addRect(fromDevice.mapRect(QRectF(rect)));
        part.bounds = fromDevice.mapRect(QRectF(area.boundingRect())).toAlignedRect();
        parts.push_back(std::move(part));
    }
    return parts;
}

}  // namespace perchlight
