#pragma once

#include <optional>

#include "core/corner_app.h"
#include "core/corner_geometry.h"
#include "core/geometry.h"

namespace perchlight {

// What the root corner view derives from the model at one moment: how large
// the visible square is, how the card and the minimised mark are scaled and
// faded, which of them takes clicks, and the idle opacity.
struct CornerViewInputs {
    CornerShapeStyle shape = CornerShapeStyle::straight;
    double expansion = 1;  // 0 minimised … 1 full
    std::optional<double> dragExpansion;  // a resize drag in progress
    bool minimized = false;
    bool hasVisibleApp = true;
    bool hovered = false;
    bool reduceTransparency = false;
    double idleOpacity = 0.7;
};

struct CornerViewState {
    double fullSide = 224;  // S
    double side = 224;  // s, the visible square's side
    double cardScale = 1;  // s ÷ S
    double markScale = 1;  // s ÷ 48
    double cardOpacity = 1;
    bool cardTakesInput = true;
    bool markShown = false;
    double markOpacity = 0;
    bool markTakesInput = false;
    double idleOpacity = 1;  // of the card stack and the grip
    // During a drag the card fades in over the first quarter of the expansion
    // while the mark fades out; at rest exactly one of them shows.
    friend bool operator==(const CornerViewState&, const CornerViewState&) = default;
};

CornerViewState cornerViewState(const CornerViewInputs& inputs);

// Whether the app badge shows over the card being drawn.
bool showsAppBadge(bool showPlayer, std::optional<CornerApp> badge, std::optional<CornerApp> drawnApp,
                   bool smartFocusPresenting);

}  // namespace perchlight
