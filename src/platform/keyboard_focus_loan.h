#pragma once

class QWindow;

namespace perchlight {

// Keyboard focus for a window that never takes it on its own (the corner
// panel, which must not pull the focus from the user's work when it shows):
// borrowed when the user clicks into one of its text fields, and handed back
// to the window that had it once typing ends, as a floating panel that does
// not activate its app behaves. X11 only; elsewhere these do nothing.
void borrowKeyboardFocus(QWindow* window);
// Hands the focus back, unless the user has moved it elsewhere meanwhile.
void returnKeyboardFocus(QWindow* window);

}  // namespace perchlight
