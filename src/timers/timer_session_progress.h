#pragma once

#include <QPainterPath>
#include <QWidget>

#include "core/corner_geometry.h"

namespace perchlight {

class CountdownTimerService;

// The countdown's progress as a thin red line just outside the corner's inner
// edge, over whichever card the corner shows while the countdown runs or is
// paused (at half strength while paused). It has no clock of its own: it
// redraws each time the service publishes its state or its date. The frame is
// the square of the corner's current side; it takes no clicks.
class TimerSessionProgress final : public QWidget {
    Q_OBJECT
public:
    explicit TimerSessionProgress(CountdownTimerService& timer, QWidget* parent = nullptr);

    void setCorner(PlayerCorner corner);
    void setShapeStyle(CornerShapeStyle style);
    // The corner's square in this view's coordinates; the line lies just
    // outside the outline, so the view may be larger. Without a frame the
    // whole view is the square.
    void setFrame(const QRectF& frame);
    // True while the Pomodoro's cycle segments are drawn too: the line moves
    // further out to stay clear of them.
    void setAlongsidePomodoro(bool alongside);
    bool alongsidePomodoro() const { return alongsidePomodoro_; }

    // "12:30 remaining", with ", paused" while paused.
    QString accessibilityValue() const;
    // What it paints at full strength (the filled part of the line), in this
    // view's coordinates: the window is cut to it when translucency cannot
    // be shown.
    QPainterPath solidArea() const;

signals:
    // The filled end moved on at a refresh of the date, and with it the
    // solid area (the window's shape follows it without a compositor).
    void solidAreaChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF cornerFrame() const;
    void dateMoved();

    CountdownTimerService& timer_;
    PlayerCorner corner_ = PlayerCorner::right;
    CornerShapeStyle style_ = CornerShapeStyle::straight;
    QRectF frame_;
    bool alongsidePomodoro_ = false;
    double shownFraction_ = 0;  // the filled share as last asked to be drawn
};

}  // namespace perchlight
