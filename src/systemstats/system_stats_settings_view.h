#pragma once

#include <array>
#include <functional>

#include <QWidget>

#include "core/system_stats_settings.h"

class QComboBox;

namespace perchlight {

class SettingsToggle;

// The System Stats page of the settings window: which statistics the card
// shows (at least one stays chosen) and how often they are refreshed. It holds
// no state of its own: every change reads the stored record, changes a copy
// and writes it back at once through `write` (which stores and saves it; the
// shell then hands it to the monitor).
class SystemStatsSettingsView final : public QWidget {
    Q_OBJECT

public:
    using ReadSettings = std::function<SystemStatsSettings()>;
    using WriteSettings = std::function<void(const SystemStatsSettings&)>;

    SystemStatsSettingsView(ReadSettings read, WriteSettings write, QWidget* parent = nullptr);

    // Shows the stored record again; call when the settings store changes.
    void refresh();

    SettingsToggle* indicatorSwitch(SystemMetric metric) const;
    QComboBox* intervalPicker() const { return intervalPicker_; }

private:
    QWidget* makeIndicatorsCard();
    QWidget* makeRefreshCard();
    void change(const std::function<void(SystemStatsSettings&)>& edit);

    ReadSettings read_;
    WriteSettings write_;
    std::array<SettingsToggle*, 4> switches_{};
    QComboBox* intervalPicker_ = nullptr;
    bool refreshing_ = false;
};

}  // namespace perchlight
