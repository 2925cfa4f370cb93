/*
 * Places a popup beside a widget and shows it. The window is filled and sized first, because its
 * position is computed from that size.
 */
#include "agents/agent_popover.h"

#include <algorithm>

#include <QVBoxLayout>
#include <QWidget>

#include "cards/card_popover.h"
#include "cards/corner_menu.h"
#include "settings/settings_kit.h"

namespace perchlight {

QPoint agentPopoverPlace(const QRect& anchor, QSize size, const QRect& available) {
    // With an area from x 0 to 1919 and an anchor centred at 1700, a popover 430 wide opens
    // leftward and ends just before the anchor's left edge.
    const bool towardLeft = available.isValid() && anchor.center().x() > available.center().x();
    QPoint place(towardLeft ? anchor.left() - size.width() : anchor.right() + 1, anchor.top());
    if (!available.isValid()) return place;
    // When the popover is wider than the area, max makes both bounds the left edge, so std::clamp
    // does not get a low bound above its high one.
    place.setX(
        std::clamp(place.x(), available.left(), std::max(available.left(), available.right() + 1 - size.width())));
    place.setY(
        std::clamp(place.y(), available.top(), std::max(available.top(), available.bottom() + 1 - size.height())));
    return place;
}

QWidget* showAgentPopover(QWidget* anchor, QWidget* content, const std::function<void(QWidget*)>& willShow) {
    auto* window = newCardPopover<QWidget>(anchor);
    followKitAppearance(window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    window->resize(content->size());
    const QRect globalAnchor = globalRect(anchor, anchor->rect());
    window->move(agentPopoverPlace(globalAnchor, window->size(), cardPopoverScreenArea(globalAnchor)));
    if (willShow) willShow(window);
    window->show();
    return window;
}

}  // namespace perchlight
