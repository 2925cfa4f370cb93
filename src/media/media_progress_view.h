#pragma once

#include <functional>
#include <optional>

#include <QPointer>
#include <QWidget>

#include "core/clock.h"
#include "core/corner_geometry.h"
#include "core/date.h"
#include "core/playback_snapshot.h"
#include "media/media_progress_geometry.h"

class QTimer;

namespace perchlight {

// The media card's progress line along the corner's inner edge. It draws the
// item's progress, and the user seeks by dragging along it (a click alone
// already picks a position) or with the arrow keys. It never seeks itself: it
// reports the position under the finger while dragging (`onPreview`, always
// delivered later on the main thread) and the chosen seek (`onSeek`). The view
// covers the whole card but takes the pointer only on the line's band, so
// clicks elsewhere reach the card below. Main thread only.
class MediaProgressView final : public QWidget {
    Q_OBJECT

public:
    struct Values {
        std::optional<PlaybackSnapshot> snapshot;
        PlayerCorner corner = PlayerCorner::right;
        CornerShapeStyle style = CornerShapeStyle::straight;
        Date date;  // the card's timeline date: the live position is read for it
        bool enabled = false;
        double bottomClearance = 0;
    };

    explicit MediaProgressView(QWidget* parent = nullptr);
    ~MediaProgressView() override;

    // The owner hands new values on every timeline tick and change.
    void setValues(const Values& values);
    const Values& values() const { return values_; }
    void setDark(bool dark);
    // Where "now" comes from when a drag starts; the system clock by default.
    void setClock(WallClock clock) { clock_ = std::move(clock); }

    std::function<void(double position, const PlaybackSnapshot& track)> onSeek;
    std::function<void(std::optional<double> position)> onPreview;

    bool isSeekable() const;
    bool isDragging() const { return drag_.has_value(); }
    MediaProgressSpan span() const;
    MediaProgressLook look() const;
    // The band the line takes the pointer on, in view coordinates.
    bool hitsLine(QPointF point) const;

    // Seeks by a signed step from the live position (arrow keys and the
    // accessibility actions); false when no seek was made.
    bool seekBy(double seconds);
    // Ends a drag without seeking.
    void cancelInteraction();

    // The accessible slider's range and value, in seconds.
    double accessibleMaximum() const;
    double accessibleValue() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void updateChange(const MediaProgressLook& before, const MediaProgressLook& after);
    void repaintAll();
    struct Drag {
        PlaybackSnapshot track;
        double position = 0;
    };

    Rect bounds() const;
    void updateHover(QPointF point);
    void clearHover();
    void updateDrag(QPointF point);
    void setCursorForState();
    void sendPreview(std::optional<double> position);
    void refreshInputShape();
    void checkVisibility();
    void announceValue();

    Values values_;
    // Where the pointer was last seen over the view; the view may live in a
    // proxy, where global cursor positions do not map onto it.
    std::optional<QPointF> pointer_;
    bool dark_ = false;
    bool hovering_ = false;
    std::optional<Drag> drag_;
    QTimer* visibilityTimer_ = nullptr;
    bool monitoring_ = false;
    WallClock clock_;
    // What the next paint must cover: everything, or the stretch of the edge
    // (track fractions) where the played part's end moved.
    bool wholeRepaintPending_ = true;
    std::optional<std::pair<double, double>> changedStretch_;
};

}  // namespace perchlight
