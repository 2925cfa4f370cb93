/*
 * Draws and drives a stepped slider over real numbers, a picker whose entries carry integers, and
 * a selectable tile. The slider and the picker keep their state in Qt's own position or index and
 * translate it on the way in and out. Both raise settingFromOutside_ around changes made by the
 * program, so their own signals stay quiet for those. On an appearance change the slider and the
 * tile only repaint, since they look colours up while painting, whereas the picker has to rebuild
 * its palette.
 */
#include "settings/settings_controls.h"

#include <algorithm>
#include <cmath>

#include <QAbstractItemView>
#include <QApplication>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleFactory>

#include "settings/settings_appearance.h"
#include "settings/settings_kit.h"

namespace perchlight {

namespace {

// One shared Fusion style: it draws standard controls from the palette alone,
// so they follow the settings colours whatever the desktop's style is.
QStyle* paletteDrivenStyle() {
    // Created on first use and shared afterwards. A widget does not take ownership of a style set
    // on it, so the application object becomes its parent. The result is null when Fusion is not
    // available, so callers must check it.
    static QStyle* style = [] {
        QStyle* created = QStyleFactory::create(QStringLiteral("Fusion"));
        if (created && qApp) created->setParent(qApp);
        return created;
    }();
    return style;
}

QFont smallFont() {
    QFont font;
    font.setPixelSize(11);
    return font;
}

}  // namespace

SettingsSlider::SettingsSlider(double minimum, double maximum, double step, QWidget* parent)
    : QSlider(Qt::Horizontal, parent), minimum_(minimum), maximum_(maximum), step_(step) {
    // Qt's slider counts whole steps from zero: 0.2 to 1 in steps of 0.05 gives positions 0 to 16.
    // The quotient is rounded because floating-point division can land just below a whole number,
    // and truncating would then lose the last step. The step must not be zero.
    setRange(0, static_cast<int>(std::lround((maximum - minimum) / step)));
    setSingleStep(1);
    setPageStep(1);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    connect(this, &QSlider::valueChanged, this, [this](int) {
        if (!settingFromOutside_) emit doubleValueChanged(doubleValue());
    });
    connect(&SettingsAppearance::instance(), &SettingsAppearance::darkChanged, this, [this] { update(); });
}

double SettingsSlider::doubleValue() const {
    // Rounded to the step's precision so 0.2 + 10 × 0.05 reads 0.7, not 0.7000000000000001.
    const double raw = minimum_ + value() * step_;
    // Six decimals are kept, so a step finer than 0.000001 would not survive.
    return std::round(raw * 1e6) / 1e6;
}

void SettingsSlider::setDoubleValue(double value) {
    // Clamped first, then snapped: on 0.2 to 1 by 0.05, 0.93 lies at 14.6 steps, goes to position
    // 15 and reads back as 0.95.
    const double clamped = std::clamp(value, minimum_, maximum_);
    // valueChanged fires inside setValue, so holding the flag up for just that call is enough to
    // silence it.
    settingFromOutside_ = true;
    setValue(static_cast<int>(std::lround((clamped - minimum_) / step_)));
    settingFromOutside_ = false;
}

QSize SettingsSlider::sizeHint() const { return {128, 18}; }

void SettingsSlider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1.0 : 0.45);
    const double knob = 14;
    // The knob's centre stays half a knob away from both edges so the knob is not cut off: at a
    // width of 128, x runs from 7 to 121.
    const double left = knob / 2;
    const double right = width() - knob / 2;
    const double y = height() / 2.0;
    // A range without a single step has maximum 0; the knob then rests at the left end instead of
    // dividing by zero.
    const double fraction = maximum() > 0 ? static_cast<double>(value()) / maximum() : 0;
    const double x = left + (right - left) * fraction;

    painter.setPen(Qt::NoPen);
    painter.setBrush(kitColor(SettingsColor::cardBorder));
    painter.drawRoundedRect(QRectF(left, y - 2, right - left, 4), 2, 2);
    painter.setBrush(kitColor(SettingsColor::accent));
    painter.drawRoundedRect(QRectF(left, y - 2, x - left, 4), 2, 2);
    painter.setPen(QPen(kitPrimary(0.18), 0.8));
    painter.setBrush(QColor(Qt::white));
    painter.drawEllipse(QPointF(x, y), knob / 2 - 0.5, knob / 2 - 0.5);
    if (hasFocus()) {
        painter.setPen(QPen(kitColor(SettingsColor::accent), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QPointF(x, y), knob / 2 + 1, knob / 2 + 1);
    }
}

void followAssistiveChoice(QComboBox* picker) {
    QAbstractItemView* list = picker->view();
    // This watches the selection model the list has now. Giving the picker another view or model
    // brings a different selection model, so call this after such a change.
    QObject::connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, picker, [picker, list] {
        // While the list is open the pointer moves the selection as it hovers.
        if (list->isVisible()) return;
        const QModelIndexList rows = list->selectionModel()->selectedRows(picker->modelColumn());
        if (rows.size() != 1 || rows.front().row() == picker->currentIndex()) return;
        const int row = rows.front().row();
        // setCurrentIndex does not emit activated, which Qt keeps for user choices, so the signal
        // is sent by hand once the new index is in place.
        picker->setCurrentIndex(row);
        emit picker->activated(row);
    });
}

SettingsPicker::SettingsPicker(QWidget* parent) : QComboBox(parent) {
    followAssistiveChoice(this);
    if (QStyle* style = paletteDrivenStyle()) {
        setStyle(style);
        // A style set on a widget does not reach its children, so the pop-up list needs its own
        // call.
        view()->setStyle(style);
    }
    setFont(smallFont());
    setFocusPolicy(Qt::TabFocus);
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    applyColors();
    connect(&SettingsAppearance::instance(), &SettingsAppearance::darkChanged, this, [this] { applyColors(); });
    // Clicks, keys and the assistive path all end in activated, which gives valueChosen a single
    // source.
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (settingFromOutside_ || index < 0) return;
        emit valueChosen(itemData(index).toLongLong());
    });
}

void SettingsPicker::addEntry(const QString& title, long long value) { addItem(title, QVariant::fromValue(value)); }

void SettingsPicker::selectValue(long long value) {
    settingFromOutside_ = true;
    // findData answers -1 when no entry holds the value, and index -1 clears the selection.
    setCurrentIndex(findData(QVariant::fromValue(value)));
    settingFromOutside_ = false;
}

std::optional<long long> SettingsPicker::selectedValue() const {
    // Tested first because an empty variant also converts to 0 and would look like an entry whose
    // value is 0.
    if (currentIndex() < 0) return std::nullopt;
    return currentData().toLongLong();
}

void SettingsPicker::applyColors() {
    QPalette palette = this->palette();
    for (auto role : {QPalette::Button, QPalette::Base, QPalette::Window})
        palette.setColor(role, kitColor(SettingsColor::cardFill));
    for (auto role : {QPalette::ButtonText, QPalette::Text, QPalette::WindowText})
        palette.setColor(role, kitColor(SettingsColor::primaryText));
    palette.setColor(QPalette::Highlight, kitColor(SettingsColor::accent));
    palette.setColor(QPalette::HighlightedText, kitColor(SettingsColor::onAccent));
    palette.setColor(QPalette::Light, kitColor(SettingsColor::cardBorder));
    palette.setColor(QPalette::Mid, kitColor(SettingsColor::cardBorder));
    palette.setColor(QPalette::Dark, kitColor(SettingsColor::cardBorder));
    setPalette(palette);
    view()->setPalette(palette);
}

SettingsOptionTile::SettingsOptionTile(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    connect(&SettingsAppearance::instance(), &SettingsAppearance::darkChanged, this, [this] { update(); });
}

// A click only emits clicked; the outline changes when the owner calls this.
void SettingsOptionTile::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    update();
}

void SettingsOptionTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(kitPrimary(0.025));
    painter.drawRoundedRect(bounds, 12, 12);
    const QColor outline = hasFocus()  ? kitColor(SettingsColor::accent)
                           : selected_ ? kitColor(SettingsColor::accent, 0.7)
                                       : kitPrimary(0.08);
    const double width = hasFocus() ? 2 : 1;
    painter.setPen(QPen(outline, width));
    painter.setBrush(Qt::NoBrush);
    // A stroke is centred on its path, so moving the path in by half the width keeps it inside the
    // tile: with focus the width is 2, the rectangle shrinks by 1 on each side and the radius
    // drops from 12 to 11.
    const double inset = width / 2;
    painter.drawRoundedRect(bounds.adjusted(inset, inset, -inset, -inset), 12 - inset, 12 - inset);
}

}  // namespace perchlight
