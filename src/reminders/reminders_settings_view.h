#pragma once

#include <functional>

#include <QWidget>

#include "reminders/reminders_settings_texts.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace perchlight {

class RemindersController;
class SettingsButton;
class SettingsRow;
class SettingsSymbol;

// The Reminders page of the settings window: access to the store in use
// (the desktop's calendars or a calendar folder) with the one action its
// state offers, the list the card shows, and how
// the card's gestures, order and completion work. It keeps no state: each
// change of the controller updates its texts and controls in place (so the
// keyboard focus and an open list menu stay), and its buttons call the
// controller's operations. The window puts the enable switch under
// the title; the folder's own rows go where `folderRows` is given.
class RemindersSettingsView final : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<bool()> isCardEnabled;
        std::function<void()> chooseFolder;
        // Opens where the lists live (the desktop's task app or the calendar
        // folder); does nothing when neither can be opened.
        std::function<void()> openFolder;
        // Where the lists come from; none: the calendar folder.
        std::function<RemindersStorePlace()> storePlace;
        // The calendar folder and list-opening rows, built once by the store's page part.
        std::function<QWidget*()> folderRows;
    };

    RemindersSettingsView(RemindersController& reminders, Actions actions, QWidget* parent = nullptr);

    void refresh();

    // The shown controls, for tests.
    QLabel* accessLabel() const { return accessLabel_; }
    QPushButton* accessButton() const;
    QPushButton* openFolderButton() const { return openFolder_; }
    QLabel* errorLabel() const;
    QComboBox* listPicker() const;
    QStringList texts() const;

private:
    QWidget* makeAccessCard();
    QWidget* makeListCard();
    void syncLists();

    RemindersController& reminders_;
    Actions actions_;
    SettingsSymbol* accessSymbol_ = nullptr;
    QLabel* accessLabel_ = nullptr;
    SettingsButton* accessButton_ = nullptr;
    RemindersAccessAction accessAction_ = RemindersAccessAction::none;
    QPushButton* openFolder_ = nullptr;
    QWidget* errorLine_ = nullptr;
    QLabel* error_ = nullptr;
    QLabel* footer_ = nullptr;
    QWidget* listCard_ = nullptr;
    SettingsRow* listRow_ = nullptr;
    QComboBox* lists_ = nullptr;
};

}  // namespace perchlight
