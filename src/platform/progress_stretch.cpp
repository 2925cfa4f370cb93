/*
 * Turns the stretch a progress line moved over into whole-pixel repaint rectangles, either one box
 * or several smaller ones found by halving the range of positions.
 */
#include "platform/progress_stretch.h"

#include <algorithm>

namespace perchlight {

QRect progressStretchArea(const CornerProgressEdge& edge, const QRectF& rect, double from, double through,
                          double reach) {
    const QPainterPath stretch = edge.path(rect, std::min(from, through), std::max(from, through));
    // Growing an empty box by `reach` would ask for a repaint where nothing is drawn.
    if (stretch.isEmpty()) return {};
    return stretch.boundingRect().adjusted(-reach, -reach, reach, reach).toAlignedRect();
}

std::vector<QRect> progressStretchAreas(const CornerProgressEdge& edge, const QRectF& rect, double from, double through,
                                        double reach, double largestSide) {
    std::vector<QRect> areas;
    // Halves until each piece fits; a piece no longer than its own ends'
    // reach cannot shrink further, and the depth bounds the count.
    const auto split = [&](auto& self, double start, double end, int depth) -> void {
        const QRect area = progressStretchArea(edge, rect, start, end, reach);
        if (area.isEmpty()) return;
        if (depth == 0 || std::max(area.width(), area.height()) <= largestSide) {
            areas.push_back(area);
            return;
        }
        // Both halves include the middle, so no gap is left between them; their grown areas may
        // overlap.
        const double middle = (start + end) / 2;
        self(self, start, middle, depth - 1);
        self(self, middle, end, depth - 1);
    };
    // The ends are put in order once here. Depth 8 allows at most 2^8 = 256 areas, and a piece at
    // the last level is kept even if it is still too large.
    split(split, std::min(from, through), std::max(from, through), 8);
    return areas;
}

}  // namespace perchlight
