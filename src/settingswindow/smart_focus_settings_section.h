#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <QWidget>

#include "settings/keyed_rows.h"

#include "core/corner_app.h"
#include "smartfocus/smart_focus_section_state.h"

class QLabel;
class QVBoxLayout;

namespace perchlight {

class AppModel;
class SettingsButton;
class SettingsPicker;
class SettingsToggle;

// The Smart Focus section of the Apps page: the main switch, a mode per
// card, timer-warning previews, the held card with its way out, and the media
// sources previews may come from. Each change is stored at once; it draws
// what `smartFocusSectionState` computes from the settings, the enabled
// cards and the media players.
class SmartFocusSettingsSection final : public QWidget {
    Q_OBJECT
public:
    // `resumeHeld` does what the corner menu's hold toggle does.
    SmartFocusSettingsSection(AppModel& model, std::function<void()> resumeHeld, QWidget* parent = nullptr);

    const SmartFocusSectionState& state() const { return state_; }
    SettingsToggle* enabledSwitch() const { return enabled_; }
    SettingsPicker* modePicker(CornerApp app) const;
    SettingsToggle* timerWarningSwitch() const { return timerWarning_; }
    SettingsButton* resumeButton() const { return resume_; }
    QLabel* heldLabel() const { return heldLabel_; }
    // The media sources' switches in the order shown; empty while hidden.
    const std::vector<SettingsToggle*>& sourceSwitches() const { return sourceSwitches_; }
    // The widgets shown only while Smart Focus is on.
    QWidget* details() const { return details_; }
    QWidget* heldRow() const { return heldRow_; }
    QWidget* sourcesBlock() const { return sources_; }

    void refresh();

private:
    QWidget* makeCardRow(CornerApp app);
    void syncSources();
    QWidget* makeSourceRow(const std::string& id);
    void store(const std::function<void(SmartFocusSettings&)>& change);

    AppModel& model_;
    std::function<void()> resumeHeld_;
    SmartFocusSectionState state_;
    bool built_ = false;

    SettingsToggle* enabled_ = nullptr;
    QWidget* details_ = nullptr;
    std::map<CornerApp, QWidget*> cardRows_;
    std::map<CornerApp, SettingsPicker*> pickers_;
    SettingsToggle* timerWarning_ = nullptr;
    QWidget* heldRow_ = nullptr;
    QLabel* heldLabel_ = nullptr;
    SettingsButton* resume_ = nullptr;
    QWidget* sources_ = nullptr;
    // One switch row per media source, kept by the source's id.
    std::unique_ptr<KeyedRows<std::string>> sourceRows_;
    std::vector<SettingsToggle*> sourceSwitches_;
};

}  // namespace perchlight
