/*
 * Decides when the corner shrinks to its small mark and computes the rectangles for each stage
 * between mark and full size. update() is a state machine whose checks run in order of priority:
 * setting, visibility, resizing, pointer, then idle time. It reads no clock and sets no timer, so
 * the caller passes the time in and must call again at the deadline.
 */
#include "core/corner_minimization.h"

#include <algorithm>
#include <cmath>

namespace perchlight {

void CornerMinimization::update(bool enabled, bool visible, bool hovered, bool interacting, bool resizing, double now) {
    // Switching the setting either way restores the corner, even after a minimise by hand.
    if (enabled != automatic) {
        automatic = enabled;
        isMinimized = false;
        deadline.reset();
        waitsForPointerExit = false;
    }
    if (!enabled) return;  // a minimise by hand stays until it is undone by hand
    if (!visible) {
        isMinimized = true;
        deadline.reset();
        waitsForPointerExit = false;
        return;
    }
    if (resizing) {
        deadline.reset();
        return;
    }
    // The pointer is usually still over the corner after a minimise by hand; without this wait,
    // hovering would restore it at once.
    if (waitsForPointerExit) {
        if (hovered) return;
        waitsForPointerExit = false;
    } else if (hovered) {
        isMinimized = false;
        deadline.reset();
        return;
    }
    // Dropping the deadline makes the full delay start again once the interaction ends.
    if (!std::isfinite(now) || interacting) {
        deadline.reset();
        return;
    }
    if (isMinimized) return;
    // Set once and kept by later calls: idle from 10.0 gives 10.5, so a call at 10.3 changes
    // nothing and one at 10.5 minimises.
    if (!deadline) deadline = now + delay;
    if (now >= *deadline) {
        isMinimized = true;
        deadline.reset();
    }
}

void CornerMinimization::setManuallyMinimized(bool minimized) {
    isMinimized = minimized;
    waitsForPointerExit = minimized;
    deadline.reset();
}

double CornerMinimization::savedExpansion(double stored) {
    return std::isfinite(stored) && stored > iconThreshold && stored < 1 ? stored : 1;
}

Rect CornerMinimization::rect(Rect in, PlayerCorner corner, double expansion) {
    if (!std::isfinite(expansion) || expansion >= 1) return in;
    const double e = std::max(expansion, 0.0);
    const double d = std::min(in.width, in.height);
    const double mark = std::clamp(d, 0.0, side);
    // For a 200-point square at 0.5 this is 0.5 * (200 - 48) + 48 = 124. A rectangle smaller than
    // the mark keeps its shorter side at any expansion below 1.
    const double length = e * (std::max(d, 0.0) - mark) + mark;
    const double x = corner == PlayerCorner::right ? in.maxX() - length : in.minX();
    return {x, in.maxY() - length, length, length};
}

Rect CornerMinimization::rectWhenMinimized(Rect in, PlayerCorner corner, bool minimized) {
    return rect(in, corner, minimized ? 0.0 : 1.0);
}

Rect CornerMinimization::gripRect(Rect in, PlayerCorner corner, double expansion) {
    const Rect visible = rect(in, corner, expansion);
    // An empty width would divide by zero, so the grip then keeps its unscaled size.
    const double k = in.width > 0 ? visible.width / in.width : 1;
    const double x = corner == PlayerCorner::right ? visible.maxX() - 6 * k : visible.minX();
    return {x, visible.minY() + 24 * k, 6 * k, 22 * k};
}

}  // namespace perchlight
