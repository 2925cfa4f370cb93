#pragma once

#include <optional>
#include <string>
#include <vector>

#include "calendardata/reminder_records.h"

namespace perchlight {

class ReminderCollection;

// What the Reminders card shows, chosen from the controller's state; the
// card only places and paints what these return.
struct RemindersCardState {
    ReminderAuthorization authorization = ReminderAuthorization::notDetermined;
    bool hasOpenItems = false;
    bool hasLists = false;
    bool isLoading = false;
    bool isConnecting = false;
    bool hasError = false;
    // Why the store in use is not there, in the app's words; empty when the
    // access itself says it.
    std::string storeAbsence;
};

enum class RemindersCentre { rows, allClear, message };
RemindersCentre remindersCentre(const RemindersCardState& state);

// The message state's sentence ("Your reminders,\nright here.", …).
std::string remindersMessageText(const RemindersCardState& state);

// The one control under the message.
enum class RemindersMessageControl { none, spinner, connect, openSettings, tryAgain };
RemindersMessageControl remindersMessageControl(const RemindersCardState& state);
// The button's title; empty for none and the spinner.
std::string remindersMessageControlTitle(RemindersMessageControl control);

// The list badge: position among the lists ("2/3") and what it reads out;
// none without lists.
struct RemindersBadge {
    std::string text;
    std::string accessibleName;
};
std::optional<RemindersBadge> remindersBadge(const ReminderCollection& collection);

// The open button's title, help and whether it may be pressed.
struct RemindersOpenButton {
    std::string title;
    std::string help;
    bool enabled = false;
};
RemindersOpenButton remindersOpenButton(const ReminderList* selected, bool openerBusy);

// "%lld of %lld reminders complete".
std::string remindersCompletionText(int completed, int total);

// The bottom bar, in the same order in both corners.
struct RemindersBar {
    std::optional<std::string> countText;  // "2/5 done", only with access
    enum class Status { none, spinner, warning } status = Status::none;
    std::string warningHelp;  // the error sentence
    bool showsNewButton = false;
    bool newEnabled = false;
    std::string newHelp;
    std::string newAccessibleName;
};
RemindersBar remindersBar(const RemindersCardState& state, const ReminderCollection& collection,
                          const std::optional<std::string>& errorMessage, bool canCreate);

// The options menu (also the card's context menu).
enum class RemindersMenuAction {
    newReminder,
    openList,
    selectList,
    nextList,
    previousList,
    showSoonest,
    refresh,
    openFolder,
};
struct RemindersMenuEntry {
    enum class Kind { action, separator, submenu } kind = Kind::action;
    RemindersMenuAction action = RemindersMenuAction::refresh;
    std::string title;
    bool enabled = true;
    bool checked = false;
    std::string listID;  // selectList
    std::vector<RemindersMenuEntry> children;  // submenu
};
struct RemindersMenuInputs {
    bool canCreate = false;
    bool openerBusy = false;
    bool hasOpenItems = false;
    bool atSoonest = false;
    // Where the lists live: the desktop's task app or the calendar folder.
    std::string openFolderTitle = "Open Calendar Folder";
};
std::vector<RemindersMenuEntry> remindersMenuEntries(const ReminderCollection& collection,
                                                     const RemindersMenuInputs& inputs);

}  // namespace perchlight
