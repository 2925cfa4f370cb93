#pragma once

#include <string>

#include "reminders/reminder_records.h"

namespace perchlight {

// The Reminders settings page's access card: the label with its symbol, and
// the one action button the state offers.
struct RemindersAccessLabel {
    std::string symbol;  // a name of the kit's symbol set
    std::string text;
    friend bool operator==(const RemindersAccessLabel&, const RemindersAccessLabel&) = default;
};
RemindersAccessLabel remindersAccessLabel(bool cardEnabled, ReminderAuthorization authorization);

enum class RemindersAccessAction { none, connect, chooseFolder, refresh };
struct RemindersAccessButton {
    RemindersAccessAction action = RemindersAccessAction::none;
    std::string title;
    bool enabled = true;
    bool prominent = false;
    friend bool operator==(const RemindersAccessButton&, const RemindersAccessButton&) = default;
};
RemindersAccessButton remindersAccessButton(bool cardEnabled, ReminderAuthorization authorization, bool isConnecting,
                                            bool isLoading);

}  // namespace perchlight
