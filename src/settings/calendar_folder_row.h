#pragma once

#include <functional>
#include <string>

#include "settings/settings_kit.h"

namespace perchlight {

// "Calendar folder": the chosen folder (or that none is chosen) and
// "Choose…". One setting shared by the Reminders and Calendar pages; the
// page hands in how the folder is read and how the chooser is opened (it
// stores the choice and calls back, chosen or not).
class CalendarFolderRow final : public SettingsRow {
    Q_OBJECT
public:
    using Choose = std::function<void(std::function<void()> finished)>;

    CalendarFolderRow(std::function<std::string()> read, Choose choose, QWidget* parent = nullptr);

    // Shows the stored folder again (after it changed elsewhere).
    void refresh();
    SettingsButton* chooseButton() const { return choose_; }

    // The path as shown: the home folder as "~", or a hint when none is chosen.
    static QString shownPath(const std::string& folder);

private:
    std::function<std::string()> read_;
    SettingsButton* choose_;
};

}  // namespace perchlight
