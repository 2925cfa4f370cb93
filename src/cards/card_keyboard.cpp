#include "cards/card_keyboard.h"

#include <vector>

#include <QGraphicsProxyWidget>
#include <QGraphicsView>
#include <QWidget>
#include <QWindow>

#include "cards/corner_menu.h"
#include "platform/keyboard_focus_loan.h"

namespace perchlight {

namespace {

// The window the widget is shown in, through every scene that draws it, and
// the views on the way.
QWindow* shownWindow(QWidget* widget, std::vector<QGraphicsView*>* views) {
    QWidget* current = widget;
    for (int depth = 0; current && depth < 8; ++depth) {
        QWidget* window = current->window();
        const QGraphicsProxyWidget* proxy = window->graphicsProxyWidget();
        if (!proxy || !proxy->scene()) return window->windowHandle();
        QGraphicsView* view = sceneViewOf(window);
        if (!view) return nullptr;
        if (views) views->push_back(view);
        current = view;
    }
    return nullptr;
}

}  // namespace

void borrowKeyboardForField(QWidget* field) {
    std::vector<QGraphicsView*> views;
    QWindow* window = shownWindow(field, &views);
    if (!window) return;
    borrowKeyboardFocus(window);
    // Outermost first: each view passes the focus on into its scene.
    for (auto view = views.rbegin(); view != views.rend(); ++view) (*view)->setFocus(Qt::MouseFocusReason);
}

void returnKeyboardFromField(QWidget* field) { returnKeyboardFocus(shownWindow(field, nullptr)); }

}  // namespace perchlight
