#pragma once

#include <functional>

#include <QPalette>
#include <QPoint>
#include <QRect>
#include <QSize>

class QGraphicsView;
class QMenu;
class QWidget;

namespace perchlight {

// The corner's menus (a card's context menu, its "…" button, the minimised
// mark's menu). They open as windows of their own on the corner's screen,
// never inside the graphics scene that draws the cards, do not block, and
// delete themselves once closed. While one is open it holds the corner open
// (every QMenu of the app joins the corner's interaction tracking).

// A new menu that goes away with `owner` or once closed, filled by
// `fill`; null when `fill` adds nothing. It takes the corner's scheme (dark
// or light, its submenus too), not the desktop's: it opens over the corner.
QMenu* newCornerMenu(QWidget* owner, bool dark, const std::function<void(QMenu&)>& fill);

// The colours of a corner menu in the corner's dark or light scheme.
QPalette cornerMenuPalette(QPalette base, bool dark);

// Opens the menu under `anchor` (global: a button's rectangle, or an empty
// rectangle at a clicked point), or above it where the screen ends below:
// the corner sits on the screen's bottom edge.
void popupCornerMenu(QMenu* menu, QRect anchor);

// Where a menu of `size` opens for a button covering `anchor` on a screen
// area: under the button's left edge, above it when it would pass the
// bottom, moved left when it would pass the right edge; all in one
// coordinate space.
QPoint cornerMenuPosition(QRect anchor, QSize size, QRect screen);

// A rectangle of a widget in global coordinates, also for a widget drawn in
// a graphics scene (whose own mapToGlobal knows nothing of the scene's view).
QRect globalRect(const QWidget* widget, QRect local);

// The visible view of the graphics scene that draws `window` (a widget
// embedded in a scene through a proxy), or null when it is not drawn in one.
QGraphicsView* sceneViewOf(const QWidget* window);

}  // namespace perchlight
