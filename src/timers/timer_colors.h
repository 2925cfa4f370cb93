#pragma once

#include <QColor>

namespace perchlight {

// The Pomodoro's red: backdrop wash, title, progress accents, cycle segments.
QColor pomodoroTint();
// The system red the Timer card hands its backdrop (no wash is drawn with it).
QColor timerSystemRed();

}  // namespace perchlight
