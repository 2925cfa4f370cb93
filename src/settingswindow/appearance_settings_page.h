#pragma once

#include <array>
#include <functional>

#include <QWidget>

#include "core/appearance_mode.h"
#include "core/corner_geometry.h"

class QLabel;

namespace perchlight {

class AppModel;
class CornerShapePreview;
class SettingsButton;
class SettingsOptionTile;
class SettingsRow;
class SettingsSlider;
class SettingsSymbol;
class SettingsToggle;

// How the corner and the windows look: the corner's outline, the theme,
// minimising while not hovered, resetting the dragged size and the idle
// opacity. Every control writes at once; the page follows the model.
class AppearanceSettingsPage final : public QWidget {
    Q_OBJECT
public:
    // `reduceTransparency` reads the accessibility setting that keeps the
    // corner opaque (none reads as off).
    AppearanceSettingsPage(AppModel& model, std::function<bool()> reduceTransparency, QWidget* parent = nullptr);

    SettingsOptionTile* shapeOption(CornerShapeStyle style) const;
    CornerShapePreview* shapePreview(CornerShapeStyle style) const;
    SettingsOptionTile* themeOption(AppearanceMode mode) const;
    SettingsToggle* minimizeSwitch() const { return minimize_; }
    SettingsRow* minimizeRow() const { return minimizeRow_; }
    SettingsButton* resetButton() const { return reset_; }
    SettingsSlider* opacitySlider() const { return opacity_; }
    SettingsRow* opacityRow() const { return opacityRow_; }

    // "Reset to full size": full size, and not minimised.
    void resetCornerSize();

private:
    struct Option {
        SettingsOptionTile* tile = nullptr;
        SettingsSymbol* check = nullptr;
    };
    QWidget* makeShapeSection();
    QWidget* makeThemeSection();
    QWidget* makeMinimizeCard();
    QWidget* makeSizeCard();
    QWidget* makeOpacityCard();
    void refresh();

    AppModel& model_;
    std::function<bool()> reduceTransparency_;
    std::array<Option, 2> shapes_{};
    std::array<CornerShapePreview*, 2> shapePreviews_{};
    std::array<Option, 3> themes_{};
    SettingsToggle* minimize_ = nullptr;
    SettingsRow* minimizeRow_ = nullptr;
    SettingsButton* reset_ = nullptr;
    SettingsSlider* opacity_ = nullptr;
    SettingsRow* opacityRow_ = nullptr;
};

}  // namespace perchlight
