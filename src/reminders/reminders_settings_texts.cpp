#include "reminders/reminders_settings_texts.h"

namespace perchlight {

RemindersAccessLabel remindersAccessLabel(bool cardEnabled, ReminderAuthorization authorization) {
    const std::string symbol =
        authorization == ReminderAuthorization::authorized ? "checkmark.circle.fill" : "checklist";
    if (!cardEnabled) return {symbol, "Reminders disabled"};
    switch (authorization) {
    case ReminderAuthorization::notDetermined: return {symbol, "Connect your calendar folder"};
    case ReminderAuthorization::authorized: return {symbol, "Connected to your calendar folder"};
    case ReminderAuthorization::denied: return {symbol, "Reminders access is turned off"};
    case ReminderAuthorization::restricted: return {symbol, "Reminders access is restricted"};
    }
    return {symbol, {}};
}

RemindersAccessButton remindersAccessButton(bool cardEnabled, ReminderAuthorization authorization, bool isConnecting,
                                            bool isLoading) {
    if (!cardEnabled) return {};
    switch (authorization) {
    case ReminderAuthorization::notDetermined:
        return {RemindersAccessAction::connect, isConnecting ? "Connecting\u2026" : "Connect Reminders", !isConnecting,
                true};
    case ReminderAuthorization::denied:
    case ReminderAuthorization::restricted: return {RemindersAccessAction::chooseFolder, "Choose Folder\u2026", true, true};
    case ReminderAuthorization::authorized: return {RemindersAccessAction::refresh, "Refresh", !isLoading, false};
    }
    return {};
}

}  // namespace perchlight
