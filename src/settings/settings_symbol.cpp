/*
 * Draws a named symbol in a fixed square, choosing its colour at paint time, so a repaint is
 * enough after a change of name, colour or appearance.
 */
#include "settings/settings_symbol.h"

#include <cmath>

#include <QPainter>

#include "cards/card_symbols.h"
#include "settings/settings_appearance.h"
#include "settings/settings_kit.h"

namespace perchlight {

SettingsSymbol::SettingsSymbol(std::string_view name, double size, SettingsColor color, QWidget* parent)
    : QWidget(parent), name_(name), color_(color) {
    // Fractional sizes round up: 12.5 gives a 13 by 13 widget.
    setFixedSize(static_cast<int>(std::ceil(size)), static_cast<int>(std::ceil(size)));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&SettingsAppearance::instance(), &SettingsAppearance::darkChanged, this, [this] { update(); });
}

void SettingsSymbol::setName(std::string_view name) {
    name_ = name;
    update();
}

void SettingsSymbol::setColor(SettingsColor color, double opacity) {
    color_ = color;
    opacity_ = opacity;
    // paintEvent prefers a valid fixed colour, so it must be cleared for the palette colour to
    // show.
    fixed_ = QColor();
    update();
}

void SettingsSymbol::setFixedColor(const QColor& color) {
    fixed_ = color;
    update();
}

void SettingsSymbol::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintCardSymbol(painter, name_, rect(), fixed_.isValid() ? fixed_ : kitColor(color_, opacity_));
}

}  // namespace perchlight
