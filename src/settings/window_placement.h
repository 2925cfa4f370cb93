#pragma once

#include <optional>

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Places the app's own windows (the settings window, the new-reminder and
// Chrome-tab windows) inside the available area of their screen, title bar
// included, on the positions that window_fitting computes. Main thread.
namespace perchlight {

// The frame the window manager gives `window`: the real one once it has one
// (after it was shown), else a typical title bar's, so a window placed before
// it is first shown already leaves room for it.
QMargins windowFrameMargins(const QWidget* window);
// The frame once the window manager has given one; none before.
std::optional<QMargins> knownFrameMargins(const QWidget* window);

// The available area (without panels) of the screen holding `point`, else
// of the main screen; empty without screens.
QRect availableAreaAt(QPoint point);

// The content geometry of a window that wants `wanted` in `available`: its
// size where it fits, else the largest that fits; at `remembered` or
// centred, brought inside the area.
QRect fittedWindowRect(QRect available, QSize wanted, QMargins frame, std::optional<QPoint> remembered);

// Moves a shown or about to be shown top-level window, size kept, so that its
// frame lies in the available area of its screen (where it can).
void keepWindowOnScreen(QWidget* window);

}  // namespace perchlight
