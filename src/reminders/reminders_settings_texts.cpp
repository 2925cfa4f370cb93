/*
 * Turns the card's on/off state, the store's authorization and the store's place into the wording
 * and button state of the settings page. These are plain functions with no widgets and no stored
 * state, so equal inputs give equal texts and the caller can rebuild them on each change. A
 * disabled card takes precedence over the access state, and the place then chooses between desktop
 * and folder wording.
 */
#include "reminders/reminders_settings_texts.h"

namespace perchlight {

RemindersAccessLabel remindersAccessLabel(bool cardEnabled, ReminderAuthorization authorization,
                                          const RemindersStorePlace& place) {
    // The symbol follows the authorization alone, so it is settled before the early return for a
    // disabled card.
    const std::string symbol =
        authorization == ReminderAuthorization::authorized ? "checkmark.circle.fill" : "checklist";
    if (!cardEnabled) return {symbol, "Reminders disabled"};
    const std::string where = place.desktop ? "your desktop calendars" : "your calendar folder";
    switch (authorization) {
    case ReminderAuthorization::notDetermined: return {symbol, "Connect " + where};
    case ReminderAuthorization::authorized: return {symbol, "Connected to " + where};
    case ReminderAuthorization::denied: return {symbol, "Reminders access is turned off"};
    case ReminderAuthorization::restricted: return {symbol, "Reminders access is restricted"};
    }
    return {symbol, {}};
}

RemindersAccessButton remindersAccessButton(bool cardEnabled, ReminderAuthorization authorization, bool isConnecting,
                                            bool isLoading, const RemindersStorePlace& place) {
    // The default result has the action `none`, which the settings view takes as the sign to hide
    // the button.
    if (!cardEnabled) return {};
    switch (authorization) {
    case ReminderAuthorization::notDetermined:
        // While a request runs the button stays visible but disabled, so it can't be pressed to
        // start a second one.
        return {RemindersAccessAction::connect, isConnecting ? "Connecting\u2026" : "Connect Reminders", !isConnecting,
                true};
    case ReminderAuthorization::denied:
    case ReminderAuthorization::restricted:
        // A desktop store that is not there has nothing to choose; the note
        // under "Calendars from" says why.
        if (place.desktop) return {};
        return {RemindersAccessAction::chooseFolder, "Choose Folder\u2026", true, true};
    case ReminderAuthorization::authorized: return {RemindersAccessAction::refresh, "Refresh", !isLoading, false};
    }
    return {};
}

std::string remindersOpenAppTitle(const RemindersStorePlace& place) {
    if (!place.desktop) return "Open Calendar Folder";
    // An empty name gives "Open Tasks".
    return "Open " + (place.taskApp.empty() ? std::string("Tasks") : place.taskApp);
}

std::string remindersUnavailableListsNote(const ReminderCollection& collection) {
    if (collection.unavailableListIDs().empty()) return {};
    return "Some lists are unavailable. Their reminders will be updated when they return.";
}

std::string remindersPageFooter(const RemindersStorePlace& place) {
    // The explicit `std::string` is needed because both branches are character literals, and `+`
    // can't join two of those.
    return std::string(place.desktop ? "Connect reaches your desktop calendars."
                                     : "Connect chooses the folder that holds your lists.") +
           " Disabling the app stops refreshes. Smart Lists and custom list icons aren\u2019t supported.";
}

}  // namespace perchlight
