/*
 * Builds the corner's menus in its own dark or light colours and places them on the screen.
 * newCornerMenu gives a filled menu or null, and popupCornerMenu accepts that null, so one result
 * can go straight into the other. The anchor has to be in global coordinates; globalRect works
 * them out for a widget, following it through the graphics scenes that draw it with the help of
 * sceneViewOf.
 */
#include "cards/corner_menu.h"

#include <algorithm>

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>

#include "cards/card_style.h"

namespace perchlight {

QPalette cornerMenuPalette(QPalette palette, bool dark) {
    // The corner's own greys: the card kit's labels over a plain menu fill.
    const QColor fill = dark ? QColor(44, 44, 46) : QColor(246, 246, 246);
    const QColor text = cardPrimary(dark);
    const QColor disabled = cardPrimary(dark, 0.35);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool off = group == QPalette::Disabled;
        palette.setColor(group, QPalette::Window, fill);
        palette.setColor(group, QPalette::Base, fill);
        palette.setColor(group, QPalette::Button, fill);
        palette.setColor(group, QPalette::WindowText, off ? disabled : text);
        palette.setColor(group, QPalette::Text, off ? disabled : text);
        palette.setColor(group, QPalette::ButtonText, off ? disabled : text);
        palette.setColor(group, QPalette::Highlight, dark ? QColor(10, 132, 255) : QColor(0, 122, 255));
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
        // Separators and the frame are drawn from these.
        palette.setColor(group, QPalette::Light, fill.lighter(dark ? 140 : 104));
        palette.setColor(group, QPalette::Midlight, fill.lighter(dark ? 120 : 102));
        palette.setColor(group, QPalette::Mid, dark ? fill.lighter(170) : fill.darker(125));
        palette.setColor(group, QPalette::Dark, dark ? fill.lighter(150) : fill.darker(150));
        palette.setColor(group, QPalette::Shadow, dark ? QColor(0, 0, 0) : fill.darker(200));
    }
    return palette;
}

QMenu* newCornerMenu(QWidget* owner, bool dark, const std::function<void(QMenu&)>& fill) {
    // Without a parent: a popup of a widget inside a graphics scene would be
    // drawn in the scene too, cut to the card, instead of on the screen.
    auto* menu = new QMenu;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setPalette(cornerMenuPalette(menu->palette(), dark));
    // The menu is the connection's receiver, so the link vanishes if the menu closes first, while
    // an owner that goes first takes an open menu with it.
    if (owner) QObject::connect(owner, &QObject::destroyed, menu, &QObject::deleteLater);
    if (fill) fill(*menu);
    // This menu was not shown yet, so no close will come to delete it; it has to be freed here.
    if (menu->isEmpty()) {
        delete menu;
        return nullptr;
    }
    // Submenus are windows of their own, which take no palette from their parent.
    for (QMenu* submenu : menu->findChildren<QMenu*>()) submenu->setPalette(menu->palette());
    return menu;
}

// For a 180 by 200 menu, an anchor at (1800, 1040) that is 24 high and a 1920 by 1080 screen at
// the origin, y starts at 1064, would end at 1264 and flips to 840, while x moves from 1800 to
// 1740. The + 1 is needed because QRect's bottom() and right() name the last pixel inside.
QPoint cornerMenuPosition(QRect anchor, QSize size, QRect screen) {
    // An empty anchor is a clicked point.
    QPoint position(anchor.left(), anchor.top() + std::max(anchor.height(), 0));
    if (position.y() + size.height() > screen.bottom() + 1) position.setY(anchor.top() - size.height());
    // The clamp to the top comes after the flip, so a menu too tall for the space above starts at
    // the screen's top edge instead of beyond it; the left edge is treated the same way below.
    position.setY(std::max(position.y(), screen.top()));
    if (position.x() + size.width() > screen.right() + 1) position.setX(screen.right() + 1 - size.width());
    position.setX(std::max(position.x(), screen.left()));
    return position;
}

void popupCornerMenu(QMenu* menu, QRect anchor) {
    if (!menu) return;
    QScreen* screen = QGuiApplication::screenAt(anchor.topLeft());
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(anchor.topLeft(), menu->sizeHint());
    menu->popup(cornerMenuPosition(anchor, menu->sizeHint(), area));
}

QRect globalRect(const QWidget* widget, QRect local) {
    if (!widget) return {};
    QPolygonF shape{QRectF(local)};
    const QWidget* current = widget;
    // Through every scene the widget is drawn in, out to a real window.
    for (int depth = 0; depth < 8; ++depth) {
        const QWidget* window = current->window();
        shape = QPolygonF(shape.translated(QPointF(current->mapTo(window, QPoint(0, 0)))));
        QGraphicsProxyWidget* proxy = window->graphicsProxyWidget();
        if (!proxy || !proxy->scene()) {
            const QPoint origin = window->mapToGlobal(QPoint(0, 0));
            return shape.translated(QPointF(origin)).boundingRect().toAlignedRect();
        }
        QGraphicsView* view = sceneViewOf(window);
        if (!view) break;
        // Mapping through the view picks up its scroll and zoom. The next round starts from the
        // viewport, whose window may itself be drawn in another scene.
        shape = QPolygonF(view->mapFromScene(proxy->mapToScene(shape)));
        current = view->viewport();
    }
    // Reached when a scene has no visible view, or after eight nested scenes; the scenes'
    // transforms are then left out.
    return local.translated(widget->mapToGlobal(QPoint(0, 0)));
}

QGraphicsView* sceneViewOf(const QWidget* window) {
    QGraphicsProxyWidget* proxy = window ? window->graphicsProxyWidget() : nullptr;
    if (!proxy || !proxy->scene()) return nullptr;
    const QList<QGraphicsView*> views = proxy->scene()->views();
    const auto view = std::find_if(views.begin(), views.end(), [](QGraphicsView* v) { return v->isVisible(); });
    return view == views.end() ? nullptr : *view;
}

}  // namespace perchlight
