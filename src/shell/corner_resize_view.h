#pragma once

#include <functional>
#include <optional>

#include <QWidget>

#include "core/corner_geometry.h"
#include "shell/corner_resize_gesture.h"

namespace perchlight {

// The resize grip over the corner square: a short stroke at the inner edge
// of the screen side. Dragging it previews a size live and releasing stores
// it; dragging all the way in, or clicking, minimises. While the corner is
// minimised the whole mark is the grip. It takes the pointer only on its hit
// area (the widget's mask); right and Control clicks pass to the card's menu.
class CornerResizeView final : public QWidget {
    Q_OBJECT

public:
    explicit CornerResizeView(QWidget* parent = nullptr);
    ~CornerResizeView() override;

    struct Configuration {
        PlayerCorner corner = PlayerCorner::right;
        CornerShapeStyle style = CornerShapeStyle::straight;
        bool minimized = false;
        double expansion = 1;
        bool enabled = false;
        bool automatic = false;  // minimise-when-idle is on
        bool dark = false;  // the corner's colour scheme, for the stroke
        friend bool operator==(const Configuration&, const Configuration&) = default;
    };
    // Takes the model's state. A change of corner, shape, minimised state or
    // idle minimising (or disabling the grip) ends a drag; the expansion alone does not.
    void configure(const Configuration& configuration);
    const Configuration& configuration() const { return configuration_; }

    std::function<void(std::optional<double>)> onPreview;  // none ends the preview
    std::function<void(double)> onCommit;
    std::function<void()> onToggle;

    // Ends any drag and clears the preview: at once, or on the next turn of
    // the event loop when `deferred` (never inside the owner's update).
    void resetGesture(bool deferred);
    bool isDragging() const { return gesture_.has_value(); }
    const std::optional<CornerResizeGesture>& gesture() const { return gesture_; }

    // The idle opacity the stroke is drawn at.
    void setStrokeOpacity(double opacity);

    // The keyboard and accessibility step; false when not handled (disabled or dragging).
    bool adjust(double step);
    // Return, Space or the accessibility press.
    bool press();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool takesPointer(QPointF point) const;
    void updateHitArea();
    void watchForCancellation(bool on);

    Configuration configuration_;
    std::optional<CornerResizeGesture> gesture_;
    bool watching_ = false;
    double strokeOpacity_ = 1;
};

}  // namespace perchlight
