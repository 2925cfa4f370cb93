#pragma once

#include <string>

#include "calendardata/reminder_records.h"
#include "reminders/reminder_collection.h"

namespace perchlight {

// Where the lists come from, for the page's words: the calendar folder, or
// the desktop's calendars with the name of the task app that opens them
// (empty when none is installed).
struct RemindersStorePlace {
    bool desktop = false;
    std::string taskApp;
};

// The Reminders settings page's access card: the label with its symbol, and
// the one action button the state offers.
struct RemindersAccessLabel {
    std::string symbol;  // a name of the kit's symbol set
    std::string text;
    friend bool operator==(const RemindersAccessLabel&, const RemindersAccessLabel&) = default;
};
RemindersAccessLabel remindersAccessLabel(bool cardEnabled, ReminderAuthorization authorization,
                                          const RemindersStorePlace& place = {});

enum class RemindersAccessAction { none, connect, chooseFolder, refresh };
struct RemindersAccessButton {
    RemindersAccessAction action = RemindersAccessAction::none;
    std::string title;
    bool enabled = true;
    bool prominent = false;
    friend bool operator==(const RemindersAccessButton&, const RemindersAccessButton&) = default;
};
RemindersAccessButton remindersAccessButton(bool cardEnabled, ReminderAuthorization authorization, bool isConnecting,
                                            bool isLoading, const RemindersStorePlace& place = {});

// The always-shown button (and the card menu's entry) that opens where the
// lists live: the desktop's task app by name, or the calendar folder.
std::string remindersOpenAppTitle(const RemindersStorePlace& place);
// Under the list choice while a list did not answer the last read, none
// otherwise.
std::string remindersUnavailableListsNote(const ReminderCollection& collection);
// The page's footer.
std::string remindersPageFooter(const RemindersStorePlace& place);

}  // namespace perchlight
