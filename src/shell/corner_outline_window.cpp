/*
 * Draws a translucent outline of the corner figure in a frameless window that takes no input or
 * focus. Preference and screen changes lead to one placement step, which hides the window or
 * moves, repaints and shows it; painting then reads the preferences afresh.
 */
#include "shell/corner_outline_window.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "core/corner_minimization.h"
#include "platform/corner_drawing.h"
#include "shell/corner_screen_placement.h"
#include "shell/preferences.h"

namespace perchlight {

CornerOutlineWindow::CornerOutlineWindow(Preferences& preferences, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                          Qt::WindowTransparentForInput),
      preferences_(preferences) {
    setWindowTitle("Perchlight Corner");
    setObjectName("Perchlight.Corner");
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_NoSystemBackground);

    // Queued, so that placement follows a change once it is fully applied.
    connect(&preferences_, &Preferences::changed, this, &CornerOutlineWindow::updatePlacement, Qt::QueuedConnection);
    watchScreens();
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this](QScreen*) {
        // Runs over all screens again to reach the new one; the unique connections keep the known
        // ones from being connected twice.
        watchScreens();
        updatePlacement();
    });
    // Queued, so the screens are read after the removal has been dealt with.
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &CornerOutlineWindow::updatePlacement, Qt::QueuedConnection);
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, &CornerOutlineWindow::updatePlacement);
    updatePlacement();
}

void CornerOutlineWindow::watchScreens() {
    for (QScreen* screen : QGuiApplication::screens()) {
        connect(screen, &QScreen::geometryChanged, this, &CornerOutlineWindow::updatePlacement, Qt::UniqueConnection);
        connect(screen, &QScreen::availableGeometryChanged, this, &CornerOutlineWindow::updatePlacement,
                Qt::UniqueConnection);
    }
}

void CornerOutlineWindow::updatePlacement() {
    const auto frame = cornerPanelGeometry(currentScreens(), preferences_.showPlayer(), preferences_.displayID(),
                                           preferences_.cornerShape(), preferences_.corner(), preferences_.inset());
    // Without a frame there is nowhere to show the corner, so the window hides until a later
    // change yields one.
    if (!frame) {
        hide();
        return;
    }
    if (geometry() != *frame) setGeometry(*frame);
    // Shape, opacity or expansion can change while the frame stays the same, so a repaint is
    // always requested.
    update();
    if (!isVisible()) show();
}

void CornerOutlineWindow::paintEvent(QPaintEvent*) {
    const CornerShapeStyle style = preferences_.cornerShape();
    const PlayerCorner corner = preferences_.corner();
    const double side = CornerGeometry::side(style);
    const Point origin = CornerGeometry::squareOriginInPanel(corner);
    const Rect square{origin.x, origin.y, side, side};
    const double expansion = CornerMinimization::savedExpansion(preferences_.cornerExpandedFraction());
    // The square keeps its full size; only the visible part follows the saved expansion.
    const Rect visible = CornerMinimization::rect(square, corner, expansion);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Multiplies with the colours' own alpha: at an opacity of 0.5 the fill's 150 of 255 comes to
    // about 0.29.
    painter.setOpacity(preferences_.idleOpacity());
    const QPainterPath outline = CornerShape{corner, style}.path(toQRectF(visible));
    painter.fillPath(outline, QColor(24, 24, 28, 150));
    painter.setPen(QPen(QColor(255, 255, 255, 170), 1.5));
    painter.drawPath(outline);
}

}  // namespace perchlight
