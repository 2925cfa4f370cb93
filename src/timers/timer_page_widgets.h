#pragma once

#include <functional>
#include <initializer_list>

#include <QFont>
#include <QLabel>

#include "settings/settings_palette.h"

class QVBoxLayout;

namespace perchlight {

class SettingsButton;
class SettingsCard;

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
// The status card both pages open with: two lines of words beside the clock,
// then a row of compact buttons; `stack` takes whatever follows below.
struct TimerStatusCard {
    SettingsCard* card = nullptr;
    QVBoxLayout* stack = nullptr;
};
TimerStatusCard makeTimerStatusCard(QLabel* title, QLabel* subtitle, QLabel* clock,
                                    std::initializer_list<SettingsButton*> buttons);
// Keeps a widget's stylesheet in step with the settings appearance.
void followSettingsAppearance(QWidget* widget, std::function<QString()> styleSheet);

}  // namespace perchlight
