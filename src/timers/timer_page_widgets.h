#pragma once

#include <functional>

#include <QFont>
#include <QLabel>

#include "settings/settings_palette.h"

namespace perchlight {

// Small pieces the Pomodoro and Timer settings pages share on top of the kit.

// A colour as stylesheet text, opacity included.
QString cssColor(const QColor& color);
// A label in the kit's font at a pixel size and weight, in a palette colour
// that follows the settings appearance.
QLabel* timerPageLabel(const QString& text, double pixelSize, QFont::Weight weight,
                       SettingsColor color = SettingsColor::primaryText);
// The large digits of the status cards.
QLabel* timerPageClock();
// A 1-point divider inset 16 points on both sides, between the rows of a card.
QWidget* timerPageDivider();
// Keeps a widget's stylesheet in step with the settings appearance.
void followSettingsAppearance(QWidget* widget, std::function<QString()> styleSheet);

}  // namespace perchlight
