/*
 * Works out where a window and its frame go on a screen. Qt's integer geometry is converted to the
 * floating-point types of the fitting functions and rounded back afterwards. Frame margins are
 * measured from a shown window where possible and otherwise estimated.
 */
#include "settings/window_placement.h"

#include <cmath>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "core/window_fitting.h"

namespace perchlight {

namespace {

// Until the window manager has framed a window: a common title bar and border.
constexpr QMargins typicalWindowFrame(1, 30, 1, 1);

FrameMargins frameMarginsOf(QMargins margins) {
    return {static_cast<double>(margins.left()), static_cast<double>(margins.top()),
            static_cast<double>(margins.right()), static_cast<double>(margins.bottom())};
}

Rect rectOf(QRect rect) {
    return {static_cast<double>(rect.x()), static_cast<double>(rect.y()), static_cast<double>(rect.width()),
            static_cast<double>(rect.height())};
}

// Rounds to the nearest pixel, halves away from zero: 100.5 becomes 101 and -100.5 becomes -101.
QRect qrectOf(const Rect& rect) {
    return QRect(static_cast<int>(std::lround(rect.x)), static_cast<int>(std::lround(rect.y)),
                 static_cast<int>(std::lround(rect.width)), static_cast<int>(std::lround(rect.height)));
}

}  // namespace

std::optional<QMargins> knownFrameMargins(const QWidget* window) {
    if (!window || !window->testAttribute(Qt::WA_WState_Created) || !window->isVisible()) return std::nullopt;
    const QRect frame = window->frameGeometry();
    const QRect content = window->geometry();
    // QRect::right() is left + width - 1, but the offset cancels out in the difference: a frame at
    // x 100, 802 wide, around content at x 101, 800 wide, gives 901 - 900 = 1.
    const QMargins real(content.left() - frame.left(), content.top() - frame.top(), frame.right() - content.right(),
                        frame.bottom() - content.bottom());
    // All-zero margins count as unknown, since they may mean that no frame has been reported yet.
    if (real.isNull()) return std::nullopt;
    return real;
}

QMargins windowFrameMargins(const QWidget* window) {
    if (const auto real = knownFrameMargins(window)) return *real;
    // Checked before the estimate, so that a frameless window gets no room set aside for a title
    // bar.
    if (window && window->windowFlags().testFlag(Qt::FramelessWindowHint)) return {};
    return typicalWindowFrame;
}

QRect availableAreaAt(QPoint point) {
    QScreen* screen = QGuiApplication::screenAt(point);
    // screenAt returns null for a point on no screen, such as a position on a monitor since
    // unplugged.
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QRect fittedWindowRect(QRect available, QSize wanted, QMargins frame, std::optional<QPoint> remembered) {
    std::optional<Point> at;
    if (remembered) at = Point{static_cast<double>(remembered->x()), static_cast<double>(remembered->y())};
    const Size size{static_cast<double>(wanted.width()), static_cast<double>(wanted.height())};
    return qrectOf(fittedWindow(rectOf(available), size, frameMarginsOf(frame), at));
}

void keepWindowOnScreen(QWidget* window) {
    if (!window) return;
    const QRect content = window->geometry();
    // The content's centre decides the screen when a window straddles two.
    const QRect available = availableAreaAt(content.center());
    if (available.isEmpty()) return;
    const QRect kept =
        qrectOf(keptWithin(rectOf(available), rectOf(content), frameMarginsOf(windowFrameMargins(window))));
    // move() places the frame of a top-level window: moved by the difference.
    if (kept.topLeft() != content.topLeft()) window->move(window->pos() + (kept.topLeft() - content.topLeft()));
}

}  // namespace perchlight
