#pragma once

#include <functional>

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace perchlight {

// Where a popover of `size` goes beside `anchor` (both global): on the side
// toward the middle of the screen's available area, top edges aligned, then
// moved inside that area as far as it fits. An invalid area places it as is.
QPoint agentPopoverPlace(const QRect& anchor, QSize size, const QRect& available);

// Shows `content` in a frameless popup beside `anchor`: it takes the keyboard,
// and Escape or a click elsewhere closes it (the window then deletes itself
// and its content). `willShow` is told first, so the corner can stay open
// while the popover is up. Returns the window.
QWidget* showAgentPopover(QWidget* anchor, QWidget* content, const std::function<void(QWidget*)>& willShow);

}  // namespace perchlight
