#include "platform/progress_stretch.h"

#include <algorithm>

namespace perchlight {

QRect progressStretchArea(const CornerProgressEdge& edge, const QRectF& rect, double from, double through,
                          double reach) {
    const QPainterPath stretch = edge.path(rect, std::min(from, through), std::max(from, through));
    if (stretch.isEmpty()) return {};
    return stretch.boundingRect().adjusted(-reach, -reach, reach, reach).toAlignedRect();
}

}  // namespace perchlight
