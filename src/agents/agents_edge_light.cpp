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

namespace {

// The painter's device pixels per point when they line up with the card's
// points (a whole scale, moved by whole pixels); 0 otherwise.
int edgeLightDeviceScale(const QPainter& painter) {
    const QTransform device = painter.deviceTransform();
    const double scale = device.m11();
    const auto whole = [](double value) { return std::abs(value - std::round(value)) < 1e-6; };
    const bool followsPixels = device.type() <= QTransform::TxScale && device.m22() == scale && scale >= 1 &&
                               whole(scale) && whole(device.dx()) && whole(device.dy());
    return followsPixels ? static_cast<int>(std::lround(scale)) : 0;
}

}  // namespace

AgentsEdgeLight::Picture AgentsEdgeLight::draw(const QPainterPath& path, const QPen& pen, int scale) {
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
    painter.strokePath(path, pen);
    return picture;
}

void AgentsEdgeLight::copy(QPainter& painter, const QRect& area, const Picture& picture, int scale) {
    const QRect covered = QRect(picture.origin, picture.image.size() / scale) & area;
    if (covered.isEmpty()) return;
    const QRect source((covered.topLeft() - picture.origin) * scale, covered.size() * scale);
    painter.drawImage(QRectF(covered), picture.image, QRectF(source));
}

bool AgentsEdgeLight::paint(QPainter& painter, const QRect& area, const Look& look, std::optional<int> step) {
    const int scale = edgeLightDeviceScale(painter);
    if (!scale) return false;
    if (look_ != look || scale_ != scale) {
        look_ = look;
        scale_ = scale;
        track_.reset();
        steps_.clear();
    }
    const double side = cornerPanelSize(look.shape).width;
    const QRectF square(0, 0, side, side);
    const CornerProgressEdge edge{look.corner, look.shape, 0};
    if (!track_) {
        QPen pen(QColor::fromRgba(look.track), 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        track_ = draw(edge.path(square), pen, scale);
    }
    copy(painter, area, *track_, scale);
    if (!step) return true;
    auto found = steps_.find(*step);
    if (found == steps_.end()) {
        const auto [from, through] =
            AgentsCardTexts::edgeLightPart(AgentsCardTexts::edgeLightStepPhase(*step), false);
        QColor blue(0, 122, 255);
        blue.setAlphaF(0.75f);
        found = steps_.emplace(*step, draw(edge.path(square, from, std::min(through, 1.0)),
                                           QPen(blue, 2, Qt::SolidLine, Qt::RoundCap), scale))
                    .first;
    }
    copy(painter, area, found->second, scale);
    return true;
}

}  // namespace perchlight
