#pragma once

#include <QObject>
#include <QRect>
#include <QWidget>

namespace perchlight {

// A card's popover window. It has no parent: a popup of a widget inside the
// graphics scene that draws the cards would become an item of that scene,
// cut to the card's square, instead of a window on the screen. It goes away
// with the card instead.
template <typename Window>
Window* newCardPopover(QWidget* card, Qt::WindowFlags flags = Qt::Popup | Qt::FramelessWindowHint) {
    auto* window = new Window(nullptr, flags);
    if (card) QObject::connect(card, &QObject::destroyed, window, &QObject::deleteLater);
    return window;
}

// The screen area a popover of a card at `globalArea` may use.
QRect cardPopoverScreenArea(QRect globalArea);

}  // namespace perchlight
