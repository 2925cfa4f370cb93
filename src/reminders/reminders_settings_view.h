#pragma once

#include <functional>

#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace perchlight {

class RemindersController;

// The Reminders page of the settings window: access to the calendar folder
// with the one action its state offers, the list the card shows, and how
// the card's gestures, order and completion work. It keeps no state: it is
// rebuilt from the controller whenever that changes, and its buttons call
// the controller's operations. The window puts the enable switch under
// the title; the folder's own rows go where `folderRows` is given.
class RemindersSettingsView final : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<bool()> isCardEnabled;
        std::function<void()> chooseFolder;
        std::function<void()> openFolder;
        // The calendar folder and list-opening rows, built once by the store's page part.
        std::function<QWidget*()> folderRows;
    };

    RemindersSettingsView(RemindersController& reminders, Actions actions, QWidget* parent = nullptr);

    void refresh();

    // The shown controls, for tests.
    QLabel* accessLabel() const { return accessLabel_; }
    QPushButton* accessButton() const { return accessButton_; }
    QPushButton* openFolderButton() const { return openFolder_; }
    QLabel* errorLabel() const { return error_; }
    QComboBox* listPicker() const { return lists_; }
    QStringList texts() const;

private:
    RemindersController& reminders_;
    Actions actions_;
    QVBoxLayout* column_ = nullptr;
    QWidget* content_ = nullptr;
    QLabel* accessLabel_ = nullptr;
    QPushButton* accessButton_ = nullptr;
    QPushButton* openFolder_ = nullptr;
    QLabel* error_ = nullptr;
    QComboBox* lists_ = nullptr;
};

}  // namespace perchlight
