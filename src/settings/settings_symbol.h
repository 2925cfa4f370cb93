#pragma once

#include <string>
#include <string_view>

#include <QColor>
#include <QWidget>

#include "settings/settings_palette.h"

class QPainter;

namespace perchlight {

// Small line drawings standing in for the symbol names the pages and cards
// use ("timer", "checkmark.circle.fill", …), drawn in one colour so they follow
// the palette. Desktop icon themes differ too much to rely on them.
bool hasSettingsSymbol(std::string_view name);
// Draws the symbol centred in `box` (its shorter side is the symbol's size);
// an unknown name draws a small circle.
void paintSettingsSymbol(QPainter& painter, std::string_view name, const QRectF& box, const QColor& color);

// A symbol as a widget, coloured from the settings palette.
class SettingsSymbol : public QWidget {
    Q_OBJECT
public:
    SettingsSymbol(std::string_view name, double size, SettingsColor color, QWidget* parent = nullptr);
    void setColor(SettingsColor color, double opacity = 1.0);
    // Any colour, e.g. the system's secondary grey; stays fixed across appearances.
    void setFixedColor(const QColor& color);
    std::string_view name() const { return name_; }
    SettingsColor color() const { return color_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string name_;
    SettingsColor color_;
    double opacity_ = 1.0;
    QColor fixed_;
};

}  // namespace perchlight
