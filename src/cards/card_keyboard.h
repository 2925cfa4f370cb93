#pragma once

class QWidget;

namespace perchlight {

// Typing into a text field on a card. The corner's panel never takes the
// keyboard on its own and the scene that draws the cards takes no focus, so
// that showing the corner never pulls the keyboard from the user's work.
// A click into a field borrows the keyboard for the panel and focuses the
// views that draw the field; once typing ends the keyboard goes back to
// the window that had it.
void borrowKeyboardForField(QWidget* field);
void returnKeyboardFromField(QWidget* field);

}  // namespace perchlight
