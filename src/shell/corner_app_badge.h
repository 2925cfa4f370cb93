#pragma once

#include <optional>

#include <QWidget>

#include "core/corner_app.h"
#include "core/corner_geometry.h"

class QVariantAnimation;

namespace perchlight {

// The capsule naming the card just switched to, tilted along the corner's
// outer edge. It covers the corner square, takes no pointer input (clicks
// reach the card) and is hidden from accessibility. It appears at once and
// fades out when cleared.
class CornerAppBadge final : public QWidget {
    Q_OBJECT

public:
    explicit CornerAppBadge(QWidget* parent = nullptr);

    void setAppearance(PlayerCorner corner, CornerShapeStyle shape, bool dark);
    // The card to name, or none to fade the badge out.
    void setApp(std::optional<CornerApp> app, bool reduceMotion = false);

    std::optional<CornerApp> app() const { return app_; }
    double opacity() const { return opacity_; }
    // The capsule's rectangle before tilting, centred on the origin.
    QRectF capsuleRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<CornerApp> app_;
    std::optional<CornerApp> shownApp_;  // kept while fading out
    PlayerCorner corner_ = PlayerCorner::right;
    CornerShapeStyle shape_ = CornerShapeStyle::straight;
    bool dark_ = false;
    double opacity_ = 0;
    QVariantAnimation* fade_ = nullptr;
};

}  // namespace perchlight
