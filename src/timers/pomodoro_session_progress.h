#pragma once

#include <QPainterPath>
#include <QWidget>

#include "core/clock.h"
#include "core/corner_geometry.h"
#include "timers/pomodoro_state.h"

class QTimer;

namespace perchlight {

// The whole Pomodoro cycle as a row of segments just outside the corner's
// inner edge, one per focus session: completed sessions full, the running
// focus session filling, a running break drawn over the session it follows.
// The corner lays it over whichever card it shows (and over the minimised
// corner) while a cycle is engaged. It draws a copy of the state that the
// host hands it on every change; it takes no clicks. Its timed redraws
// repaint only the stretch of the edge where a running segment's end moved.
class PomodoroSessionProgress final : public QWidget {
    Q_OBJECT
public:
    explicit PomodoroSessionProgress(WallClock now = systemWallClock(), QWidget* parent = nullptr);

    void setState(const PomodoroState& state);
    void setCorner(PlayerCorner corner);
    void setShapeStyle(CornerShapeStyle style);
    // The corner's square in this view's coordinates; the line lies just
    // outside the outline, so the view may be larger. Without a frame the
    // whole view is the square.
    void setFrame(const QRectF& frame);
    const QRectF& frame() const { return frame_; }
    // The corner's colour scheme, for the faint track under the segments.
    void setDark(bool dark);
    // The strength of the card stack it is drawn with (idle opacity, fades).
    void setOpacity(double opacity);
    double opacity() const { return opacity_; }

    // What it paints at full strength (the filled and break parts), in this
    // view's coordinates: the window is cut to it when translucency cannot
    // be shown.
    QPainterPath solidArea() const;

    const PomodoroState& state() const { return state_; }
    // "1 of 4 focus sessions complete. Short break, 40 percent."
    QString accessibilityValue() const;
    // Milliseconds between redraws: 1 s while a phase runs, else 60 s.
    int redrawInterval() const;
    // What each timed redraw does (its timer calls it; tests call it at the
    // moment they choose).
    void redraw();
    // Milliseconds until the next timed redraw, -1 when none is due.
    int millisecondsToRedraw() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void scheduleRedraw();
    QRectF cornerFrame() const;

    WallClock now_;
    PomodoroState state_;
    PlayerCorner corner_ = PlayerCorner::right;
    CornerShapeStyle style_ = CornerShapeStyle::straight;
    QRectF frame_;
    bool dark_ = false;
    double opacity_ = 1;
    QTimer* redraw_;
    // The moment the segments are drawn for: moved by the timed redraws, so
    // a redraw repaints exactly the stretches between the old and new ends.
    Date shownDate_;
};

}  // namespace perchlight
