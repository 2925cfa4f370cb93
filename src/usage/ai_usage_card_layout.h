#pragma once

#include <string>

#include <QColor>

#include "cards/card_geometry.h"
#include "core/geometry.h"
#include "usage/usage_records.h"

namespace perchlight {

// Where the AI Usage card puts its parts, for the corner and shape in use.
// Each part is centred on the corner's label point for its width and its
// height in the straight corner, so the right-hand corner mirrors the left.
enum class AIUsageCardPart { providerName, accountLine, firstWindow, secondLine, emptyState, statusRow };

struct AIUsageCardPartFrame {
    Point center;
    double width = 0;
    Rect frame(double height) const { return {center.x - width / 2, center.y - height / 2, width, height}; }
};

AIUsageCardPartFrame aiUsageCardPart(AIUsageCardPart part, CornerLayout layout);

// The provider badge's centre ("1/2"): x at the middle of its 208 (184)
// point frame, y at the label width of its text.
Point aiUsageBadgeCenter(const std::string& text, CornerLayout layout);

// The provider's accent, opaque.
QColor providerAccent(AIProvider provider);

// The usage edge's opacity: fainter for a reading older than 900 seconds.
double usageEdgeOpacity(bool stale);

}  // namespace perchlight
