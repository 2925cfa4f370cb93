/*
 * Turns a path into the filled shape its stroke would cover, with overlaps merged; an empty path
 * gives an empty shape.
 */
#include "timers/overlay_area.h"

#include <QPainterPathStroker>

namespace perchlight {

QPainterPath strokedArea(const QPainterPath& line, double width) {
    if (line.isEmpty()) return {};
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::MiterJoin);
    stroker.setMiterLimit(10);
    return stroker.createStroke(line).simplified();
}

}  // namespace perchlight
