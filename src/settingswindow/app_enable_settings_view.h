#pragma once

#include "core/corner_app.h"
#include "settings/settings_kit.h"

namespace perchlight {

class AppModel;

// The card at the head of a card's settings page: "Enable <card>" turns the
// card on or off in the corner, "Show in corner" makes it the corner's card.
// Follows the model live.
class AppEnableSettingsView final : public SettingsCard {
    Q_OBJECT
public:
    AppEnableSettingsView(AppModel& model, CornerApp app, QWidget* parent = nullptr);

    SettingsToggle* enableSwitch() const { return switch_; }
    SettingsButton* showButton() const { return show_; }
    static QString enableTitle(CornerApp app);
    // The note under the switch for the timer cards; empty for the others.
    static QString note(CornerApp app);

private:
    void refresh();

    AppModel& model_;
    CornerApp app_;
    SettingsToggle* switch_ = nullptr;
    SettingsButton* show_ = nullptr;
};

}  // namespace perchlight
