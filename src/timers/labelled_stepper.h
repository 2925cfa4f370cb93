#pragma once

#include <functional>

#include <QWidget>

class QLabel;

namespace perchlight {

// A value stepper in the settings kit's look: a label showing the value
// ("25 min", "When 5 min remain") beside a small pair of − and + buttons.
// It keeps no value of its own: a press reports the stepped value, and the
// owner shows whatever the model then holds.
class LabelledStepper final : public QWidget {
    Q_OBJECT
public:
    using LabelText = std::function<QString(long long value)>;

    LabelledStepper(long long minimum, long long maximum, LabelText label, QWidget* parent = nullptr);

    void setRange(long long minimum, long long maximum);
    void setValue(long long value);
    long long value() const { return value_; }
    long long minimum() const { return minimum_; }
    long long maximum() const { return maximum_; }
    QString labelText() const;
    bool canStepDown() const;
    bool canStepUp() const;
    // As a press of − or +: reports the stepped value when it is in range.
    void stepBy(int steps);

    QSize sizeHint() const override;

signals:
    void stepped(long long value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QRectF buttonsRect() const;
    void refreshLabel();
    void refreshColors();

    long long minimum_;
    long long maximum_;
    long long value_;
    LabelText label_;
    QLabel* text_;
    int pressed_ = 0;  // −1 minus, +1 plus while held
};

}  // namespace perchlight
