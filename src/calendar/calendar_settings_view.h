#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QWidget>

#include "core/calendar_settings.h"
#include "settings/keyed_rows.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace perchlight {

class CalendarController;
class CalendarFolderRow;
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
// configures the controller). Whenever the controller changes, the page
// updates its texts, states and calendar rows in place, so the scroll
// position and the keyboard focus stay.
class CalendarSettingsView final : public QWidget {
    Q_OBJECT
public:
    using ReadSettings = std::function<CalendarSettings()>;
    using WriteSettings = std::function<void(const CalendarSettings&)>;

    CalendarSettingsView(CalendarController& calendar, ReadSettings read, WriteSettings write,
                         std::function<bool()> isCardEnabled, QWidget* parent = nullptr);

    void refresh();

    // Where the calendars are kept: the calendar folder (a setting shared with
    // Reminders) and the user's own addresses, which tell declined
    // invitations. Both are kept apart from the calendar record.
    struct StoreSettings {
        std::function<std::string()> folder;
        // Opens the folder chooser; `finished` runs once it closes.
        std::function<void(std::function<void()> finished)> chooseFolder;
        std::function<std::string()> addresses;
        std::function<void(const std::string&)> setAddresses;
        // Where the calendars come from, shown above the folder; optional.
        std::function<QWidget*()> sourceRow;
        // Whether the desktop's calendars are read rather than the folder
        // (whose row then hides); none: the folder.
        std::function<bool()> usesDesktop;
    };
    // Adds the card with "Calendar folder" and "Your addresses" above the rest.
    void showStoreSettings(StoreSettings settings);
    // Shows the stored folder and addresses again.
    void refreshStoreSettings();
    CalendarFolderRow* folderRow() const { return folderRow_; }
    QLineEdit* addressesField() const { return addresses_; }

    // The shown controls, for tests.
    QPushButton* connectButton() const;
    SettingsToggle* calendarSwitch(const std::string& calendarID) const;
    QComboBox* lookAheadPicker() const { return lookAhead_; }
    SettingsToggle* allDaySwitch() const { return allDay_; }
    SettingsToggle* smartLinksSwitch() const { return smartLinks_; }
    QStringList texts() const;

private:
    void change(const std::function<void(CalendarSettings&)>& edit);
    QWidget* makeAccessCard();
    QWidget* makeCalendarsCard();
    QWidget* makeRangeCard();
    QWidget* makeSmartLinksCard();
    QWidget* makeCalendarRow(const std::string& key);
    void syncCalendarRows(const CalendarSettings& settings, bool shown);

    CalendarController& calendar_;
    ReadSettings read_;
    WriteSettings write_;
    std::function<bool()> isCardEnabled_;
    QVBoxLayout* column_ = nullptr;
    QWidget* connectedRow_ = nullptr;
    QPushButton* refresh_ = nullptr;
    QWidget* connectRow_ = nullptr;
    QPushButton* connect_ = nullptr;
    QLabel* error_ = nullptr;
    QWidget* calendars_ = nullptr;
    QLabel* noCalendars_ = nullptr;
    QLabel* missing_ = nullptr;
    // "account:<name>" title rows and "calendar:<id>" switch rows, grouped.
    std::unique_ptr<KeyedRows<std::string>> calendarRows_;
    QLabel* intelligence_ = nullptr;
    QComboBox* lookAhead_ = nullptr;
    SettingsToggle* allDay_ = nullptr;
    SettingsToggle* smartLinks_ = nullptr;
    StoreSettings store_;
    CalendarFolderRow* folderRow_ = nullptr;
    QLabel* connectedLabel_ = nullptr;
    QLineEdit* addresses_ = nullptr;
};

}  // namespace perchlight
