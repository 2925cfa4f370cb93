#pragma once

// What the desktop store's reads (desktop_store_connection.cpp) and its
// to-do writes (desktop_todo_writes.cpp) share. The GLib side: included only
// by those two files, after desktop_store_session.h.
#include "calendarstore/calendarstore_log.h"
#include "desktopcalendars/desktop_store_connection.h"
#include "desktopcalendars/desktop_store_session.h"

namespace perchlight {

// Refused for want of the store, in the words of the settings that connect it.
inline ReminderFailure desktopAccessDenied() {
    return {ReminderError::accessDenied, reminderErrorDescription(ReminderError::accessDenied, true)};
}

// Frees a GLib list of calendar components.
struct ComponentList {
    GSList* items = nullptr;
    ~ComponentList() { g_slist_free_full(items, g_object_unref); }
};

// Runs `attempt` and, when it reports the service gone, once more on fresh
// clients: a restarted service answers the second time.
template <typename Attempt>
auto DesktopStoreCalls::onFreshClientsIfLost(Attempt attempt) {
    bool lost = false;
    auto result = attempt(lost);
    if (!lost) return result;
    qCDebug(calendarStoreLog()) << "Desktop calendars: the service went away during a call; trying once more";
    session_->forgetClients();
    lost = false;
    result = attempt(lost);
    if (lost) {
        qCWarning(calendarStoreLog()) << "Desktop calendars: the service went away twice in one call";
        session_->forgetClients();
    }
    return result;
}

}  // namespace perchlight
