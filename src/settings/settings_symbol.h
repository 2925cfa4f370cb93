#pragma once

#include <string>
#include <string_view>

#include <QColor>
#include <QWidget>

#include "settings/settings_palette.h"

namespace perchlight {

// A symbol of the one symbol set (see cards/card_symbols.h) as a widget of
// the settings pages, coloured from the settings palette.
class SettingsSymbol : public QWidget {
    Q_OBJECT
public:
    SettingsSymbol(std::string_view name, double size, SettingsColor color, QWidget* parent = nullptr);
    void setColor(SettingsColor color, double opacity = 1.0);
    void setName(std::string_view name);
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
