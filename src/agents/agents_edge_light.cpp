#include "agents/agents_edge_light.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include "agents/agents_card_texts.h"
#include "cards/card_geometry.h"
#include "platform/corner_drawing.h"

namespace perchlight {

AgentsEdgeLight::Picture AgentsEdgeLight::draw(const QPainterPath& path, const QPen& pen, const QPainterPath& outline,
                                               int scale) {
    ++picturesDrawn_;
    // Half the pen, its caps and joins, and antialiasing.
    const double reach = pen.widthF() / 2 + 2;
    const QRect bounds = path.boundingRect().adjusted(-reach, -reach, reach, reach).toAlignedRect();
    Picture picture{bounds.topLeft(), QImage(bounds.size() * scale, QImage::Format_ARGB32_Premultiplied)};
    picture.image.fill(Qt::transparent);
    // Drawn once a look and step: the stroke may be large enough for the
    // raster engine's threads, the copies afterwards never are.
    QPainter painter(&picture.image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    painter.translate(-bounds.topLeft());
    // Cut by the card's outline here, once, so that a copy needs no clip
    // of the outline (which costs a small area far more than the copy).
    painter.setClipPath(outline);
    painter.strokePath(path, pen);
    painter.end();

    // The tiles a copy goes through: the card's outline clips along the
    // edge itself, and an antialiased clip cuts every row of a copy into
    // several spans, so a copy of more than a few rows would reach the
    // raster engine's thread pool. Tiles without a pixel are left out.
    picture.tile = std::max(1, smallTileDevicePixels / scale);
    const int side = picture.tile * scale;
    picture.columns = (picture.image.width() + side - 1) / side;
    const int rows = (picture.image.height() + side - 1) / side;
    picture.drawn.assign(static_cast<std::size_t>(picture.columns * rows), false);
    for (int y = 0; y < picture.image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.image.constScanLine(y));
        for (int x = 0; x < picture.image.width(); ++x)
            if (qAlpha(line[x])) picture.drawn[static_cast<std::size_t>(y / side * picture.columns + x / side)] = true;
    }
    return picture;
}

void AgentsEdgeLight::copy(QPainter& painter, const QRegion& region, const Picture& picture, int scale) {
    const QRect bounds(picture.origin, picture.image.size() / scale);
    const int tile = picture.tile;
    // Each tile the region touches, with the part of it the region covers:
    // a tile reached by two of the region's rectangles is copied once (a
    // translucent copy drawn twice comes out darker).
    std::vector<std::pair<int, QRect>> pieces;
    for (const QRect& rect : region) {
        const QRect covered = bounds & rect;
        if (covered.isEmpty()) continue;
        const int firstColumn = (covered.left() - bounds.left()) / tile;
        const int lastColumn = (covered.right() - bounds.left()) / tile;
        const int firstRow = (covered.top() - bounds.top()) / tile;
        const int lastRow = (covered.bottom() - bounds.top()) / tile;
        for (int row = firstRow; row <= lastRow; ++row) {
            for (int column = firstColumn; column <= lastColumn; ++column) {
                const int index = row * picture.columns + column;
                if (!picture.drawn[static_cast<std::size_t>(index)]) continue;
                const QRect piece =
                    QRect(bounds.left() + column * tile, bounds.top() + row * tile, tile, tile) & covered;
                const auto known = std::find_if(pieces.begin(), pieces.end(),
                                                [index](const auto& entry) { return entry.first == index; });
                if (known != pieces.end()) known->second |= piece;
                else pieces.emplace_back(index, piece);
            }
        }
    }
    for (const auto& [index, piece] : pieces) {
        const QRect source((piece.topLeft() - picture.origin) * scale, piece.size() * scale);
        painter.drawImage(QRectF(piece), picture.image, QRectF(source));
    }
}

AgentsEdgeLight::Pictures& AgentsEdgeLight::picturesFor(const Look& look, int scale) {
    constexpr std::size_t capacity = 3;
    const auto found = std::find_if(kept_.begin(), kept_.end(),
                                    [&](const Pictures& kept) { return kept.look == look && kept.scale == scale; });
    if (found != kept_.end()) {
        std::rotate(found, found + 1, kept_.end());
    } else {
        if (kept_.size() == capacity) kept_.erase(kept_.begin());
        kept_.push_back(Pictures{look, scale, std::nullopt, {}});
    }
    return kept_.back();
}

bool AgentsEdgeLight::paint(QPainter& painter, const QRegion& region, const Look& look, std::optional<int> step) {
    const int scale = wholeDeviceScale(painter);
    if (!scale) return false;
    Pictures& pictures = picturesFor(look, scale);
    std::optional<Picture>& track = pictures.track;
    std::map<int, Picture>& steps = pictures.steps;
    const double side = cornerPanelSize(look.shape).width;
    const QRectF square(0, 0, side, side);
    const CornerProgressEdge edge{look.corner, look.shape, 0};
    const QPainterPath outline = CornerShape{look.corner, look.shape}.path(square);
    if (!track) {
        QPen pen(QColor::fromRgba(look.track), 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        track = draw(edge.path(square), pen, outline, scale);
    }
    copy(painter, region, *track, scale);
    if (!step) return true;
    auto found = steps.find(*step);
    if (found == steps.end()) {
        const auto [from, through] = AgentsCardTexts::edgeLightPart(AgentsCardTexts::edgeLightStepPhase(*step), false);
        QColor blue(0, 122, 255);
        blue.setAlphaF(0.75f);
        found = steps
                    .emplace(*step, draw(edge.path(square, from, std::min(through, 1.0)),
                                         QPen(blue, 2, Qt::SolidLine, Qt::RoundCap), outline, scale))
                    .first;
    }
    copy(painter, region, found->second, scale);
    return true;
}

}  // namespace perchlight
