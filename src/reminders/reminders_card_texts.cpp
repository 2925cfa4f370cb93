/*
 * Turns the card's state and the reminder collection into the words, choices and enabled flags
 * that the card shows. remindersCentre decides what fills the middle; the message text and its
 * control are worked out separately from the same state, so their cases have to agree with it. The
 * menu is returned as plain entries in display order, and carrying out an action is left to the
 * caller.
 */
#include "reminders/reminders_card_texts.h"

#include "reminders/reminder_collection.h"

namespace perchlight {

RemindersCentre remindersCentre(const RemindersCardState& state) {
    const bool authorized = state.authorization == ReminderAuthorization::authorized;
    // Open items win over an error or a running load, so a refresh does not take the rows away;
    // the bar carries the spinner or warning instead.
    if (authorized && state.hasOpenItems) return RemindersCentre::rows;
    // While loading, known lists are enough to keep the all-clear mark. A first load has none yet
    // and falls through to the message.
    if (authorized && !state.hasError && (!state.isLoading || state.hasLists)) return RemindersCentre::allClear;
    return RemindersCentre::message;
}

std::string remindersMessageText(const RemindersCardState& state) {
    switch (state.authorization) {
    case ReminderAuthorization::notDetermined:
        return state.isConnecting ? "Waiting for access\u2026" : "Your reminders,\nright here.";
    // With access, the message is chosen only after an error or during a load without lists, so no
    // error here means loading.
    case ReminderAuthorization::authorized:
        return state.hasError ? "Couldn\u2019t refresh\nyour reminders." : "Loading your reminders\u2026";
    case ReminderAuthorization::denied: return "Allow access to\nsee your reminders.";
    case ReminderAuthorization::restricted:
        return state.storeAbsence.empty() ? "Access is restricted\non this computer." : state.storeAbsence;
    }
    return {};
}

// A connection under way comes first, whatever the authorization, so the connect button cannot be
// pressed again meanwhile. With access and no error there is nothing to press.
RemindersMessageControl remindersMessageControl(const RemindersCardState& state) {
    if (state.isConnecting) return RemindersMessageControl::spinner;
    switch (state.authorization) {
    case ReminderAuthorization::notDetermined: return RemindersMessageControl::connect;
    case ReminderAuthorization::denied:
    case ReminderAuthorization::restricted: return RemindersMessageControl::openSettings;
    case ReminderAuthorization::authorized:
        return state.hasError ? RemindersMessageControl::tryAgain : RemindersMessageControl::none;
    }
    return RemindersMessageControl::none;
}

std::string remindersMessageControlTitle(RemindersMessageControl control) {
    switch (control) {
    case RemindersMessageControl::connect: return "Connect Reminders";
    case RemindersMessageControl::openSettings: return "Reminders settings";
    case RemindersMessageControl::tryAgain: return "Try again";
    case RemindersMessageControl::none:
    case RemindersMessageControl::spinner: break;
    }
    return {};
}

std::optional<RemindersBadge> remindersBadge(const ReminderCollection& collection) {
    if (collection.lists().empty()) return std::nullopt;
    // The index counts from 0 and the badge from 1: index 1 among three lists reads "2/3". With no
    // selection the first place is shown.
    const std::string position = std::to_string(collection.selectedIndex().value_or(0) + 1);
    const std::string count = std::to_string(collection.lists().size());
    return RemindersBadge{position + "/" + count, "List " + position + " of " + count};
}

// Without a selected list the button still has a title, "Reminders", but stays disabled; it is
// also disabled while the opener is busy.
RemindersOpenButton remindersOpenButton(const ReminderList* selected, bool openerBusy) {
    const std::string title = selected ? selected->title : "Reminders";
    return {title, "Open " + title, selected != nullptr && !openerBusy};
}

std::string remindersCompletionText(int completed, int total) {
    return std::to_string(completed) + " of " + std::to_string(total) + " reminders complete";
}

RemindersBar remindersBar(const RemindersCardState& state, const ReminderCollection& collection,
                          const std::optional<std::string>& errorMessage, bool canCreate) {
    RemindersBar bar;
    if (state.authorization == ReminderAuthorization::authorized) {
        bar.countText =
            std::to_string(collection.completedCount()) + "/" + std::to_string(collection.totalCount()) + " done";
    }
    // Loading hides an earlier error: the spinner takes the one status place, and warningHelp
    // stays empty until the load ends.
    if (state.isLoading) {
        bar.status = RemindersBar::Status::spinner;
    } else if (errorMessage) {
        bar.status = RemindersBar::Status::warning;
        bar.warningHelp = *errorMessage;
    }
    // A read-only list still shows the plus button, so that its help can say why nothing can be
    // added. Whether it is enabled comes from the caller.
    if (const ReminderList* list = collection.selected()) {
        bar.showsNewButton = true;
        bar.newEnabled = canCreate;
        bar.newAccessibleName = "New reminder in " + list->title;
        bar.newHelp = list->isWritable ? bar.newAccessibleName : "This list is read-only";
    }
    return bar;
}

std::vector<RemindersMenuEntry> remindersMenuEntries(const ReminderCollection& collection,
                                                     const RemindersMenuInputs& inputs) {
    using Entry = RemindersMenuEntry;
    using Action = RemindersMenuAction;
    const auto action = [](Action which, std::string title, bool enabled = true) {
        Entry entry;
        entry.action = which;
        entry.title = std::move(title);
        entry.enabled = enabled;
        return entry;
    };
    const Entry separator{Entry::Kind::separator};
    const bool selected = collection.selected() != nullptr;

    std::vector<Entry> entries;
    entries.push_back(action(Action::newReminder, "New reminder\u2026", selected && inputs.canCreate));
    entries.push_back(action(Action::openList, "Open this list", selected && !inputs.openerBusy));
    entries.push_back(separator);
    if (!collection.lists().empty()) {
        Entry lists{Entry::Kind::submenu};
        lists.title = "Switch list";
        for (const ReminderList& list : collection.lists()) {
            Entry choice = action(Action::selectList, list.title);
            choice.listID = list.id;
            // An empty selection equals no id, so without a selected list no entry is checked.
            choice.checked = collection.selectedID() == list.id;
            lists.children.push_back(std::move(choice));
        }
        entries.push_back(std::move(lists));
    }
    // Stepping needs at least two lists. The separator belongs to this group: added without it, an
    // empty collection would get two separators in a row.
    if (collection.lists().size() >= 2) {
        entries.push_back(action(Action::nextList, "Next list"));
        entries.push_back(action(Action::previousList, "Previous list"));
        entries.push_back(separator);
    }
    if (inputs.hasOpenItems) {
        // The entry stays in the menu but is disabled when the view is already at the soonest
        // reminder.
        entries.push_back(action(Action::showSoonest, "Show soonest due", !inputs.atSoonest));
        entries.push_back(separator);
    }
    entries.push_back(action(Action::refresh, "Refresh reminders"));
    entries.push_back(action(Action::openFolder, inputs.openFolderTitle));
    // Ends with a separator because the corner's common items follow these in the card's menu.
    entries.push_back(separator);
    return entries;
}

}  // namespace perchlight
