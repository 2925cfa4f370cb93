#pragma once

#include <QImage>
#include <QPainterPath>
#include <QWidget>

#include "core/clock.h"
#include "core/corner_geometry.h"
#include "timers/timer_overlay_layout.h"

class QTimer;

namespace perchlight {

class CountdownTimerService;

// The countdown's silent warning: once the time left falls within the warning
// minutes, a small beacon rises out of the corner's inner edge over three
// seconds and turns its beam (one turn every 1.8 seconds) until the countdown
// reaches zero, is paused or is reset. Whatever part of it lies inside the
// corner's outline is cut away, so it seems to climb out of the card. It also
// shows, smaller, over the minimised corner. It takes no clicks and animates
// (at most 30 frames a second) only while it is shown and motion is allowed.
class TimerWarningLight final : public QWidget {
    Q_OBJECT
public:
    explicit TimerWarningLight(CountdownTimerService& timer, WallClock now = systemWallClock(),
                               QWidget* parent = nullptr);

    void setCorner(PlayerCorner corner);
    void setShapeStyle(CornerShapeStyle style);
    void setMinimized(bool minimized);
    // The corner's square (its current side) in this view's coordinates. The
    // light rises outside that square, so the view may be larger than it;
    // without a frame the whole view is the square.
    void setFrame(const QRectF& frame);
    // A demonstration: the light follows the service's date and stands still.
    void setPreview(bool preview);
    // The desktop's reduce-motion setting: the light shows fully risen, its
    // beam still.
    void setReduceMotion(bool reduceMotion);

    // Whether the countdown is in its warning period (the light is drawn).
    bool isShown() const;
    // The animation runs only while the light is shown, the view is visible
    // and motion is allowed.
    bool isAnimating() const;
    // The frame the light would draw now, in this widget's coordinates.
    WarningLightFrame currentFrame() const;
    // "4:59 remaining".
    QString accessibilityValue() const;
    // The opaque part of the light (dome and base) outside the corner's
    // outline, in this view's coordinates: the window is cut to it when
    // translucency cannot be shown.
    QPainterPath solidArea() const;

signals:
    // The light moved on its way out of the edge (frames of the rise only;
    // the turning beam does not change its outline).
    void rising();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void follow();
    QRectF cornerFrame() const;
    Date frameDate() const;

    CountdownTimerService& timer_;
    WallClock now_;
    PlayerCorner corner_ = PlayerCorner::right;
    CornerShapeStyle style_ = CornerShapeStyle::straight;
    QRectF frame_;
    bool minimized_ = false;
    bool preview_ = false;
    bool reduceMotion_ = false;
    bool rose_ = false;  // the last frame was part of the rise
    QRect paintedBounds_;  // where the last frame was drawn
    QTimer* animation_;
};

// The light itself (glow, dome with its turning beam, rim, highlight, base and
// the orange shadow) centred on a point at a scale, for a beam.
void paintWarningLight(QPainter& painter, QPointF center, double scale, const WarningBeam& beam);

}  // namespace perchlight
