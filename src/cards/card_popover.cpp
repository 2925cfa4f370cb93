/*
 * Finds the usable area of the screen under a card's centre, falling back to the primary screen,
 * then to an empty rectangle.
 */
#include "cards/card_popover.h"

#include <QGuiApplication>
#include <QScreen>

namespace perchlight {

QRect cardPopoverScreenArea(QRect globalArea) {
    QScreen* screen = QGuiApplication::screenAt(globalArea.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

}  // namespace perchlight
