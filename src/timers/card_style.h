#pragma once

#include <QColor>
#include <QFont>
#include <QString>

namespace perchlight {

// Colours and fonts the timer cards share. The cards draw over the corner's
// own backdrop, so they follow the corner's light or dark look rather than
// the settings window's palette.

// The Pomodoro's red: backdrop wash, title, progress accents, cycle segments.
QColor pomodoroTint();
// The system red the Timer card hands its backdrop (no wash is drawn with it).
QColor timerSystemRed();

// The label colours on a card: primary text and the dimmer secondary text.
QColor cardPrimary(bool dark, double opacity = 1.0);
QColor cardSecondary(bool dark);

// A card font of a pixel size and weight; `rounded` asks for a rounded family
// when one is installed (the time digits).
QFont cardFont(double pixelSize, QFont::Weight weight, bool rounded = false);
// The font shrunk (down to `minimumScale` of its size) until the text fits a width.
QFont fittedFont(const QFont& font, const QString& text, double width, double minimumScale);

}  // namespace perchlight
