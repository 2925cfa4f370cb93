#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QWidget>

#include "core/calendar_settings.h"

class QComboBox;
class QPushButton;
class QVBoxLayout;

namespace perchlight {

class CalendarController;
class SettingsToggle;
struct CalendarSource;

// The account groups of the settings page: accounts in plain code-point order
// ("Google", "On This Computer", "iCloud"), calendars in snapshot order.
std::vector<std::pair<std::string, std::vector<CalendarSource>>> calendarAccountGroups(
    const std::vector<CalendarSource>& calendars);

// The Calendar page of the settings window: the connection, the calendars to
// show grouped by account, the look-ahead, all-day events and smart meeting
// links. It keeps no state: each change reads the stored record, changes one
// field in a copy and hands it to `write` (which stores it at once and
// configures the controller); the page is rebuilt from the controller and
// the stored record whenever either changes.
class CalendarSettingsView final : public QWidget {
    Q_OBJECT
public:
    using ReadSettings = std::function<CalendarSettings()>;
    using WriteSettings = std::function<void(const CalendarSettings&)>;

    CalendarSettingsView(CalendarController& calendar, ReadSettings read, WriteSettings write,
                         std::function<bool()> isCardEnabled, QWidget* parent = nullptr);

    void refresh();

    // The shown controls, for tests.
    QPushButton* connectButton() const { return connect_; }
    SettingsToggle* calendarSwitch(const std::string& calendarID) const;
    QComboBox* lookAheadPicker() const { return lookAhead_; }
    SettingsToggle* allDaySwitch() const { return allDay_; }
    SettingsToggle* smartLinksSwitch() const { return smartLinks_; }
    QStringList texts() const;

private:
    void change(const std::function<void(CalendarSettings&)>& edit);

    CalendarController& calendar_;
    ReadSettings read_;
    WriteSettings write_;
    std::function<bool()> isCardEnabled_;
    QVBoxLayout* column_ = nullptr;
    QWidget* content_ = nullptr;
    QPushButton* connect_ = nullptr;
    std::map<std::string, SettingsToggle*> calendarSwitches_;
    QComboBox* lookAhead_ = nullptr;
    SettingsToggle* allDay_ = nullptr;
    SettingsToggle* smartLinks_ = nullptr;
};

}  // namespace perchlight
