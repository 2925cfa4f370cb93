/*
 * Keeps one factory per app and builds card widgets from them, with a placeholder standing in
 * where none is usable.
 */
#include "shell/corner_card_registry.h"

#include "shell/feature_cards.h"
#include "shell/placeholder_card.h"

namespace perchlight {

CornerCardRegistry CornerCardRegistry::standard() {
    CornerCardRegistry registry;
    addFeatureCards(registry);
    return registry;
}

QWidget* CornerCardRegistry::make(const CornerCardContext& context, QWidget* parent) const {
    const auto found = factories_.find(context.app);
    if (found != factories_.end() && found->second) {
        // A factory may decline by returning null; the placeholder then takes over.
        if (QWidget* card = found->second(context, parent)) return card;
    }
    return new PlaceholderCard(context.model, context.app, context.dark, context.fillMenu, parent);
}

}  // namespace perchlight
