#pragma once

#include <functional>
#include <string>

#include "calendardata/reminder_records.h"

namespace perchlight {

// The reminder store as the controller reaches it. Blocking work runs on the
// store's own queue; every reply arrives later on the main thread, never
// inside the call that asked.
//
// What the controller relies on: errors the store raises itself are
// `ReminderError` cases; a fetch superseded by a newer one or stopped by
// `cancelFetch()` answers `cancelled`; `complete` and `create` check the token
// before they change anything and answer `cancelled` when it is set;
// `complete` applies `ReminderCompletionCheck` before it saves.
class RemindersStore {
public:
    template <typename T>
    using Reply = std::function<void(ReminderResult<T>)>;
    using CompletionReply = std::function<void(ReminderOutcome)>;

    virtual ~RemindersStore() = default;

    // Read fresh on every call.
    virtual ReminderAuthorization authorization() const = 0;
    // Asks the user for access (on Linux: to choose the folder).
    virtual void requestAccess(Reply<ReminderAuthorization> reply) = 0;
    // Every list and every reminder of those lists.
    virtual void fetch(Reply<ReminderSnapshot> reply) = 0;
    // Returns at once; the fetch in flight answers `cancelled`.
    virtual void cancelFetch() = 0;
    // `item` as the caller last saw it; success: completed in the store (or already was).
    virtual void complete(const ReminderItem& item, ReminderCancellation cancellation, CompletionReply reply) = 0;
    // Answers the new reminder as read back from the store.
    virtual void create(const ReminderDraft& draft, const std::string& listID, ReminderCancellation cancellation,
                        Reply<ReminderItem> reply) = 0;
};

}  // namespace perchlight
