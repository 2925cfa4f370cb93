#pragma once

class QRegion;
class QWindow;

namespace perchlight {

// Sets the part of `window` that takes pointer input (the X SHAPE
// extension's input region), in the window's device-independent pixels.
// Pointer events elsewhere go to the windows beneath without reaching this
// application, and enter and leave events follow the region. It is kept
// apart from the window's bounding mask (QWindow::setMask), which decides
// what is drawn. Says whether the region was set: false off X11, without
// the extension or before the window exists.
bool setInputShape(QWindow* window, const QRegion& region);

}  // namespace perchlight
