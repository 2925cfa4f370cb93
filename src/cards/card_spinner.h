#pragma once

#include <QColor>
#include <QWidget>

class QPainter;
class QTimer;

namespace perchlight {

// The indeterminate progress mark of the cards: twelve spokes fading round
// a circle; `step` (0 … 11) names the brightest.
void paintCardSpinner(QPainter& painter, QPointF center, double diameter, const QColor& color, int step);

// A spinner that turns only while it is shown (its timer stops when hidden).
class CardSpinner final : public QWidget {
    Q_OBJECT
public:
    explicit CardSpinner(QWidget* parent = nullptr);
    void setColor(const QColor& color);
    bool isTurning() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QColor color_ = Qt::gray;
    QTimer* timer_;
    int step_ = 0;
};

}  // namespace perchlight
