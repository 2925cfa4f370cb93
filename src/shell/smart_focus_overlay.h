#pragma once

#include <functional>
#include <optional>

#include <QRectF>
#include <QWidget>

#include "core/corner_geometry.h"
#include "smartfocus/smart_focus_event.h"

class QTimer;

namespace perchlight {

// The Smart Focus countdown over the corner while a preview shows: one thin
// bar near the bottom edge that empties as the preview's time runs out. Its
// texts are for assistive technologies only; it takes no pointer input, so
// hovering reaches the card (which is what keeps it). It redraws on a timer
// only while a preview runs unpaused and the corner is not minimised.
class SmartFocusOverlay final : public QWidget {
    Q_OBJECT
public:
    // `uptime` is the coordinator's clock, the one presentation times use.
    SmartFocusOverlay(std::function<double()> uptime, QWidget* parent = nullptr);

    void setPresentation(const std::optional<SmartFocusPresentation>& presentation);
    void setCorner(PlayerCorner corner);
    void setMinimized(bool minimized);
    void setReduceMotion(bool on);
    void setDark(bool dark);
    // The corner's square in this view's coordinates; the bar is laid out in it.
    void setFrame(const QRectF& frame);

    // Whether anything is drawn, and whether the redraw timer runs.
    bool isDrawing() const { return presentation_ && !minimized_; }
    bool isTicking() const;
    int tickInterval() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updateTicking();
    void updateBar();
    QRectF barFrame() const;
    void updateTexts();

    std::function<double()> uptime_;
    std::optional<SmartFocusPresentation> presentation_;
    PlayerCorner corner_ = PlayerCorner::right;
    bool minimized_ = false;
    bool reduceMotion_ = false;
    bool dark_ = false;
    QRectF frame_;
    QTimer* ticks_;
};

}  // namespace perchlight
