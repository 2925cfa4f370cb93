/*
 * A focusable widget that pairs a text label with two buttons it paints and hit-tests itself. A
 * mouse press records the side in pressed_, and the release or an arrow, plus or minus key goes
 * through stepBy, which emits stepped without touching value_. The displayed value changes only
 * through setValue, so the receiver of stepped has to call it for a step to show.
 */
#include "timers/labelled_stepper.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "settings/settings_appearance.h"
#include "settings/settings_kit.h"

namespace perchlight {

namespace {

constexpr int buttonsWidth = 46;
constexpr int buttonsHeight = 22;

}  // namespace

LabelledStepper::LabelledStepper(long long minimum, long long maximum, LabelText label, QWidget* parent)
    : QWidget(parent),
      minimum_(minimum),
      maximum_(maximum),
      value_(minimum),
      label_(std::move(label)),
      text_(settingsNote(QString(), 12, SettingsColor::primaryText)) {
    text_->setWordWrap(false);
    auto* row = new QHBoxLayout(this);
    // The right margin keeps the label clear of the painted buttons, which are not in the layout.
    // sizeHint() adds up the same 8 pixels and button width, so change them together.
    row->setContentsMargins(0, 0, buttonsWidth + 8, 0);
    row->setSpacing(0);
    row->addWidget(text_, 0, Qt::AlignVCenter);
    // Focus comes by Tab only; clicking a button does not take it from another widget.
    setFocusPolicy(Qt::TabFocus);
    setMinimumHeight(buttonsHeight);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&SettingsAppearance::instance(), &SettingsAppearance::darkChanged, this, [this] { refreshColors(); });
    refreshColors();
    refreshLabel();
}

// A maximum below the minimum is raised to it. The value is left as it is, even if it now lies
// outside the range.
void LabelledStepper::setRange(long long minimum, long long maximum) {
    minimum_ = minimum;
    maximum_ = std::max(minimum, maximum);
    update();
}

void LabelledStepper::setValue(long long value) {
    if (value == value_) return;
    value_ = value;
    refreshLabel();
    update();
}

QString LabelledStepper::labelText() const { return text_->text(); }

void LabelledStepper::refreshColors() {
    QPalette palette = text_->palette();
    palette.setColor(QPalette::WindowText,
                     kitColor(isEnabled() ? SettingsColor::primaryText : SettingsColor::disabledText));
    text_->setPalette(palette);
    update();
}

void LabelledStepper::refreshLabel() {
    // Without a label function the bare number is shown.
    text_->setText(label_ ? label_(value_) : QString::number(value_));
    setAccessibleName(text_->text());
    // The size policy is fixed, so the layout has to be told when a new text changes the width.
    updateGeometry();
}

bool LabelledStepper::canStepDown() const { return isEnabled() && value_ > minimum_; }
bool LabelledStepper::canStepUp() const { return isEnabled() && value_ < maximum_; }

void LabelledStepper::stepBy(int steps) {
    if (!isEnabled()) return;
    const long long target = value_ + steps;
    // A step that would leave the range is refused, not shortened: at 9 in a range of 1 to 10,
    // stepBy(5) emits nothing.
    if (target < minimum_ || target > maximum_) return;
    emit stepped(target);
}

QSize LabelledStepper::sizeHint() const {
    const QSize text = text_->sizeHint();
    return {text.width() + 8 + buttonsWidth, std::max(text.height(), buttonsHeight)};
}

// Painting and hit-testing both use this rectangle. In a widget 200 wide and 30 high it starts at
// x 154, y 4.
QRectF LabelledStepper::buttonsRect() const {
    return {static_cast<double>(width() - buttonsWidth), (height() - buttonsHeight) / 2.0, buttonsWidth * 1.0,
            buttonsHeight * 1.0};
}

void LabelledStepper::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the one-pixel border on whole pixels and keeps it inside the
    // rectangle.
    const QRectF box = buttonsRect().adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(kitColor(SettingsColor::cardBorder), 1));
    painter.setBrush(kitColor(SettingsColor::primaryText, 0.04));
    painter.drawRoundedRect(box, 6, 6);
    painter.drawLine(QPointF(box.center().x(), box.top() + 4), QPointF(box.center().x(), box.bottom() - 4));

    const auto drawSign = [&](QRectF half, bool plus, bool enabled, bool pressed) {
        if (pressed) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(kitColor(SettingsColor::primaryText, 0.1));
            painter.drawRoundedRect(half.adjusted(1, 1, -1, -1), 5, 5);
        }
        const QColor ink = enabled ? kitColor(SettingsColor::primaryText) : kitColor(SettingsColor::disabledText);
        painter.setPen(QPen(ink, 1.5, Qt::SolidLine, Qt::RoundCap));
        const QPointF c = half.center();
        painter.drawLine(QPointF(c.x() - 4, c.y()), QPointF(c.x() + 4, c.y()));
        if (plus) painter.drawLine(QPointF(c.x(), c.y() - 4), QPointF(c.x(), c.y() + 4));
    };
    QRectF minus = box;
    minus.setWidth(box.width() / 2);
    QRectF plus = minus.translated(box.width() / 2, 0);
    drawSign(minus, false, canStepDown(), pressed_ < 0);
    drawSign(plus, true, canStepUp(), pressed_ > 0);
    if (hasFocus()) {
        painter.setPen(QPen(kitColor(SettingsColor::accent), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box, 6, 6);
    }
}

void LabelledStepper::mousePressEvent(QMouseEvent* event) {
    const QRectF box = buttonsRect();
    if (event->button() != Qt::LeftButton || !box.contains(event->position())) {
        QWidget::mousePressEvent(event);
        return;
    }
    // The exact middle counts as plus. Nothing is stepped until the release.
    pressed_ = event->position().x() < box.center().x() ? -1 : 1;
    update();
}

void LabelledStepper::mouseReleaseEvent(QMouseEvent* event) {
    const int pressed = pressed_;
    // Cleared before stepping, so the button no longer counts as held when receivers of stepped
    // run.
    pressed_ = 0;
    update();
    // Releasing outside the buttons cancels the step. Releasing over the other half still steps
    // the side that was pressed.
    if (pressed != 0 && buttonsRect().contains(event->position())) stepBy(pressed);
}

void LabelledStepper::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Plus: stepBy(1); return;
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Minus: stepBy(-1); return;
    // Unhandled keys go to the base class, which lets them travel on to the parent widget.
    default: QWidget::keyPressEvent(event);
    }
}

void LabelledStepper::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        // The label's palette is set by hand, so its colour has to be chosen again whenever the
        // widget is enabled or disabled.
        refreshColors();
    }
    QWidget::changeEvent(event);
}

}  // namespace perchlight
