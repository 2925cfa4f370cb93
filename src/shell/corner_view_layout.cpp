/*
 * Derives the sizes, opacities and click targets of the card and the minimised mark from one set
 * of inputs, without keeping state. Later steps override earlier ones: having no visible app hides
 * the card whatever was chosen before.
 */
#include "shell/corner_view_layout.h"

#include <algorithm>
#include <cmath>

#include "core/corner_minimization.h"

namespace perchlight {

CornerViewState cornerViewState(const CornerViewInputs& inputs) {
    CornerViewState state;
    const double full = CornerGeometry::side(inputs.shape);
    const double mark = CornerMinimization::side;
    const double e = std::isfinite(inputs.expansion) ? std::clamp(inputs.expansion, 0.0, 1.0) : 1.0;
    state.fullSide = full;
    // With a full side of 224 and e at 0.5 this is 48 + 88 = 136.
    state.side = mark + e * (full - mark);
    state.cardScale = state.side / full;
    state.markScale = state.side / mark;

    // Only the presence of dragExpansion counts; the amounts come from expansion, which must
    // already hold the drag's value.
    const bool dragging = inputs.dragExpansion.has_value();
    if (dragging) {
        // At e = 0.1 the card is at 0.4 and the mark at 0.6.
        state.cardOpacity = std::min(4 * e, 1.0);
    } else {
        state.cardOpacity = inputs.minimized ? 0 : 1;
    }
    state.cardTakesInput = !inputs.minimized && !dragging;
    state.markShown = (inputs.minimized || dragging) && inputs.hasVisibleApp;
    if (state.markShown) {
        state.markOpacity = dragging ? std::max(0.0, 1 - 4 * e) : 1;
        state.markTakesInput = !dragging;
    }
    if (!inputs.hasVisibleApp) {
        state.cardOpacity = 0;
        state.cardTakesInput = false;
    }
    state.idleOpacity = inputs.reduceTransparency || inputs.hovered ? 1 : inputs.idleOpacity;
    return state;
}

bool showsAppBadge(bool showPlayer, std::optional<CornerApp> badge, std::optional<CornerApp> drawnApp,
                   bool smartFocusPresenting) {
    return showPlayer && badge && drawnApp && *badge == *drawnApp && !smartFocusPresenting;
}

}  // namespace perchlight
