/*
 * Three small widgets paint themselves with QPainter from the few values they hold. On the two
 * corner pictures a setter stores a value and calls update(), and the next paintEvent() reads it
 * back. Kit colours are fetched while painting rather than stored, so after a dark or light change
 * a repaint is enough to pick up the new ones. All three let mouse events pass through, so clicks
 * reach the widget they sit in.
 */
#include "settingswindow/option_previews.h"

#include <QPainter>

#include "platform/corner_drawing.h"
#include "settings/settings_appearance.h"
#include "settings/settings_kit.h"
#include "settingswindow/settings_page_texts.h"

namespace perchlight {

namespace {

// The widget is also the connection's context object, so Qt drops the connection when the widget
// is destroyed and the captured pointer is not used afterwards.
void repaintOnAppearance(QWidget* widget) {
    QObject::connect(&SettingsAppearance::instance(), &SettingsAppearance::darkChanged, widget,
                     [widget] { widget->update(); });
}

QColor grey(double white) {
    return QColor::fromRgbF(static_cast<float>(white), static_cast<float>(white), static_cast<float>(white));
}

}  // namespace

CornerPositionPreview::CornerPositionPreview(PlayerCorner corner, QWidget* parent) : QWidget(parent), corner_(corner) {
    setFixedSize(43, 30);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    repaintOnAppearance(this);
}

void CornerPositionPreview::setState(CornerShapeStyle style, bool selected) {
    style_ = style;
    selected_ = selected;
    update();
}

void CornerPositionPreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(kitPrimary(0.025));
    painter.drawRoundedRect(bounds, 5, 5);
    painter.setPen(QPen(kitPrimary(0.15), 1.3));
    painter.setBrush(Qt::NoBrush);
    // The inset is half the 1.3 pen, so the stroke's outer edge lands on the widget's bounds; the
    // radius shrinks by the same amount, 5 - 0.65 = 4.35.
    painter.drawRoundedRect(bounds.adjusted(0.65, 0.65, -0.65, -0.65), 4.35, 4.35);

    const double figure = 15;
    // With the 43 × 30 size the figure starts at x = 4 on the left or 43 - 4 - 15 = 24 on the
    // right, and at y = 30 - 4 - 15 = 11 for both.
    const double x = corner_ == PlayerCorner::left ? 4 : bounds.width() - 4 - figure;
    const QRectF square(x, bounds.height() - 4 - figure, figure, figure);
    painter.setPen(Qt::NoPen);
    painter.setBrush(selected_ ? kitColor(SettingsColor::accent) : kitSecondary());
    painter.drawPath(CornerShape{corner_, style_}.path(square));
}

CornerShapePreview::CornerShapePreview(CornerShapeStyle style, QWidget* parent) : QWidget(parent), style_(style) {
    setFixedSize(54, 54);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    repaintOnAppearance(this);
}

void CornerShapePreview::setCorner(PlayerCorner corner) {
    corner_ = corner;
    update();
}

void CornerShapePreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF square = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kitColor(SettingsColor::accent, 0.14));
    painter.drawPath(CornerShape{corner_, style_}.path(square));

    const CornerProgressEdge edge{corner_, style_, 0};
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(kitColor(SettingsColor::accent, 0.15), 1.5));
    // The faint full edge goes down first as a track; the accent stroke then covers its first 62%.
    painter.drawPath(edge.path(square));
    painter.setPen(QPen(kitColor(SettingsColor::accent), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(edge.path(square, 0, 0.62));
}

// There is no appearance connection here: the greys depend on mode_ alone, which is fixed at
// construction.
ThemePreview::ThemePreview(AppearanceMode mode, QWidget* parent) : QWidget(parent), mode_(mode) {
    setFixedHeight(34);
    setMinimumWidth(40);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ThemePreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(rect(), 6, 6);
    painter.setClipPath(clip);
    const ThemePreviewGreys greys = themePreviewGreys(mode_);
    // Kept as a double so odd widths split evenly: 41 gives 20.5, and the right half takes what
    // remains.
    const double half = width() / 2.0;
    painter.fillRect(QRectF(0, 0, half, height()), grey(greys.left));
    painter.fillRect(QRectF(half, 0, width() - half, height()), grey(greys.right));
}

}  // namespace perchlight
