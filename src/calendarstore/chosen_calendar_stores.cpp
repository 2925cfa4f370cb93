/*
 * Forwards each reminders or calendar call to one of two backing stores, the desktop's or the
 * folder's, picked by calling `inUse_` at that moment. No choice is kept here, so two calls in a
 * row may reach different stores, while a request already handed on stays with the store that took
 * it. Any kind other than `desktop` selects the folder store. The pointers are used unchecked, so
 * both stores and a callable `inUse` must be supplied.
 */
#include "calendarstore/chosen_calendar_stores.h"

namespace perchlight {

ChosenRemindersStore::ChosenRemindersStore(std::shared_ptr<RemindersStore> desktop,
                                           std::shared_ptr<RemindersStore> folder,
                                           std::function<CalendarStoreKind()> inUse)
    : desktop_(std::move(desktop)), folder_(std::move(folder)), inUse_(std::move(inUse)) {}

RemindersStore& ChosenRemindersStore::current() const {
    return inUse_() == CalendarStoreKind::desktop ? *desktop_ : *folder_;
}

RemindersStore& ChosenRemindersStore::other() const {
    // The test of `current()` with its results swapped: for one answer of `inUse_` the two name
    // opposite stores.
    return inUse_() == CalendarStoreKind::desktop ? *folder_ : *desktop_;
}

ReminderAuthorization ChosenRemindersStore::authorization() const { return current().authorization(); }

void ChosenRemindersStore::requestAccess(Reply<ReminderAuthorization> reply) {
    current().requestAccess(std::move(reply));
}

void ChosenRemindersStore::fetch(Reply<ReminderSnapshot> reply) {
    // A read of the store chosen before must not answer for this one.
    other().cancelFetch();
    current().fetch(std::move(reply));
}

void ChosenRemindersStore::cancelFetch() {
    // Both are told to stop because the choice may have changed since the fetch began; cancelling
    // only `current()` would then miss the store that is still reading.
    desktop_->cancelFetch();
    folder_->cancelFetch();
}

void ChosenRemindersStore::complete(const ReminderItem& item, ReminderCancellation cancellation,
                                    CompletionReply reply) {
    current().complete(item, std::move(cancellation), std::move(reply));
}

void ChosenRemindersStore::create(const ReminderDraft& draft, const std::string& listID,
                                  ReminderCancellation cancellation, Reply<ReminderItem> reply) {
    current().create(draft, listID, std::move(cancellation), std::move(reply));
}

ChosenCalendarStore::ChosenCalendarStore(std::unique_ptr<CalendarReading> desktop,
                                         std::unique_ptr<CalendarReading> folder,
                                         std::function<CalendarStoreKind()> inUse)
    : desktop_(std::move(desktop)), folder_(std::move(folder)), inUse_(std::move(inUse)) {}

CalendarReading& ChosenCalendarStore::current() const {
    return inUse_() == CalendarStoreKind::desktop ? *desktop_ : *folder_;
}

CalendarAuthorization ChosenCalendarStore::authorization() const { return current().authorization(); }

void ChosenCalendarStore::requestAccess(AccessCompletion completion) { current().requestAccess(std::move(completion)); }

// No cancel goes to the other store here, so a fetch begun before a change of choice is left to
// run.
void ChosenCalendarStore::fetch(DateInterval interval, std::set<std::string> calendarIDs, FetchCompletion completion) {
    current().fetch(interval, std::move(calendarIDs), std::move(completion));
}

}  // namespace perchlight
