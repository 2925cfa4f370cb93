/*
 * Looks up fixed numbers for each part of the card and lets the corner geometry turn them into a
 * centre, next to the small choices of accent colour and edge opacity.
 */
#include "usage/ai_usage_card_layout.h"

namespace perchlight {

AIUsageCardPartFrame aiUsageCardPart(AIUsageCardPart part, CornerLayout layout) {
    double width = 0, height = 0;
    switch (part) {
    case AIUsageCardPart::providerName: width = 64, height = 100; break;
    case AIUsageCardPart::accountLine: width = 94, height = 124; break;
    case AIUsageCardPart::firstWindow: width = 108, height = 150; break;
    case AIUsageCardPart::secondLine: width = 144, height = 185; break;
    case AIUsageCardPart::emptyState: width = 128, height = 166; break;
    case AIUsageCardPart::statusRow: width = cornerContentWidth(layout.shape), height = 209; break;
    }
    return {cornerLabelCenter(layout, width, height), width};
}

Point aiUsageBadgeCenter(const std::string& text, CornerLayout layout) {
    // The corner plays no role in this x; AIUsageCard::badgeBox picks the left or right end of the
    // frame around it, such as 112 - 104 = 8 on the left.
    const double x = layout.shape == CornerShapeStyle::rounded ? 100 : 112;
    return {x, cornerLabelWidth(text, layout)};
}

QColor providerAccent(AIProvider provider) {
    return provider == AIProvider::codex ? QColor::fromRgbF(0.20F, 0.64F, 0.52F)
                                         : QColor::fromRgbF(0.78F, 0.47F, 0.34F);
}

double usageEdgeOpacity(bool stale) { return stale ? 0.45 : 0.9; }

}  // namespace perchlight
