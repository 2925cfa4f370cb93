#pragma once

#include <functional>

#include <QAbstractButton>

namespace perchlight {

// A small button of the corner's cards that draws itself through a function
// and takes clicks only inside its shape (a rectangle, a circle or a capsule).
class MediaCardButton final : public QAbstractButton {
    Q_OBJECT

public:
    enum class HitShape { rectangle, circle, capsule };
    using Painter = std::function<void(QPainter&, const MediaCardButton&)>;

    explicit MediaCardButton(QWidget* parent = nullptr);

    void setPainter(Painter painter);
    void setHitShape(HitShape shape) { hitShape_ = shape; }
    HitShape hitShape() const { return hitShape_; }
    // The help text; kept apart from the tooltip so that it is readable in tests.
    void setHelp(const QString& help);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;

private:
    Painter painter_;
    HitShape hitShape_ = HitShape::rectangle;
};

}  // namespace perchlight
