#pragma once

#include <array>

#include <QWidget>

#include "core/corner_geometry.h"
#include "settingswindow/settings_environment.h"

class QLabel;

namespace perchlight {

class AppModel;
class CornerPositionPreview;
class SettingsOptionTile;
class SettingsPicker;
class SettingsRow;
class SettingsSlider;
class SettingsSymbol;
class SettingsToggle;
class UpdatesSettingsView;

// Where the corner stands: which bottom corner, which display, how far from
// the edges, whether it shows at all, starting at login, and updates. Every
// control writes at once; the page follows the model and its preferences.
class GeneralSettingsPage final : public QWidget {
    Q_OBJECT
public:
    GeneralSettingsPage(AppModel& model, const SettingsEnvironment& environment, QWidget* parent = nullptr);

    SettingsOptionTile* positionOption(PlayerCorner corner) const;
    SettingsPicker* displayPicker() const { return display_; }
    SettingsSlider* spacingSlider() const { return spacing_; }
    SettingsRow* spacingRow() const { return spacingRow_; }
    SettingsToggle* showCornerSwitch() const { return showCorner_; }
    SettingsToggle* loginSwitch() const { return login_; }
    // Hidden while the model has no login message.
    QLabel* loginMessage() const { return loginMessage_; }
    UpdatesSettingsView* updates() const { return updates_; }

private:
    struct PositionOption {
        SettingsOptionTile* tile = nullptr;
        CornerPositionPreview* preview = nullptr;
        SettingsSymbol* check = nullptr;
    };
    QWidget* makePositionSection();
    QWidget* makePlacementCard();
    QWidget* makeVisibilityCard();
    void refresh();
    void refreshScreens();

    AppModel& model_;
    std::array<PositionOption, 2> positions_{};
    SettingsPicker* display_ = nullptr;
    SettingsSlider* spacing_ = nullptr;
    SettingsRow* spacingRow_ = nullptr;
    SettingsToggle* showCorner_ = nullptr;
    SettingsToggle* login_ = nullptr;
    QLabel* loginMessage_ = nullptr;
    UpdatesSettingsView* updates_ = nullptr;
};

}  // namespace perchlight
