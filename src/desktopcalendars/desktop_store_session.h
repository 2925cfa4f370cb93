#pragma once

// The GLib side of the desktop store: included only by the files that talk
// to Evolution Data Server, and before any Qt header (GLib names a struct
// member `signals`, which Qt defines as a word of its own).
#include <libecal/libecal.h>

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "desktopcalendars/desktop_call_deadlines.h"
#include "desktopcalendars/desktop_store_mapping.h"

namespace perchlight {

// GLib's reference-counted objects, released when the holder goes.
struct GObjectRelease {
    void operator()(gpointer object) const {
        if (object) g_object_unref(object);
    }
};
template <typename T>
using GRef = std::unique_ptr<T, GObjectRelease>;

// Whether a failed call failed because the store's service went away (its
// process ended, or the bus dropped it), as opposed to the store refusing it.
bool desktopServiceLost(const GError* error);

// A source's client and its live view, as opened for it.
struct DesktopOpened {
    GRef<ECalClient> client;
    GRef<ECalClientView> view;
};

enum class DesktopKind { taskList, calendar };

// Opens the client of a source with its view (not yet started), each call
// cut short at `deadline`; none when it cannot be opened, `error` then says
// why (cancelled past the deadline). Objects made here signal on `context`.
// Any thread; waits on the store's service.
DesktopOpened desktopOpen(ESource* source, DesktopKind kind, GMainContext* context, DesktopCallDeadlines& deadlines,
                          DesktopClock::time_point deadline, GError** error);

// A zone the client knows by TZID (the component's own or libical's); none
// when the store does not answer before `deadline`. Any thread.
icaltimezone* desktopZone(ECalClient* client, const char* tzid, DesktopCallDeadlines& deadlines,
                          DesktopClock::time_point deadline);
// The TZIDs that the components' properties name, each once. Callers hold
// the libical lock.
std::vector<std::string> desktopNamedZones(const LibicalLocked& held, const std::vector<icalcomponent*>& components);
// The components' own texts wrapped in a calendar with the zones they name,
// each zone once, so that the folder store's readers and writers see them
// whole. Zone lookups wait on the store until `deadline`, never while
// holding the libical lock. Any thread.
std::string desktopCalendarText(ECalClient* client, const std::vector<ICalComponent*>& components,
                                DesktopCallDeadlines& deadlines, DesktopClock::time_point deadline);

// What the store keeps between reads: the source registry and one client
// (with its live view) per source that has been read. Its calls into the
// registry answer from the registry's own copy, without waiting on the
// service. Any thread: the clients are guarded by a lock never held across
// a call to the service; the registry, the clients and the views signal on
// the store's own loop.
//
// The services may end and be started again (by the bus, on the next call)
// at any time: a client whose backend died, or any client once the registry
// or the calendar factory leaves the bus, is dropped before the next call and
// opened again on first use; `changed` is called when that is noticed and
// when the factory is back, so the cards read again.
class DesktopStoreSession {
public:
    using Kind = DesktopKind;

    // `changed` is called on the store's loop after any change the registry
    // or a view reports; `context` is that loop's.
    DesktopStoreSession(std::function<void()> changed, GMainContext* context);
    ~DesktopStoreSession();

    // Blocks until the registry answers, fails or `deadlines` quits; false
    // when the store is not there. Without a session bus (no address and no
    // socket in the runtime folder) it fails at once rather than have one
    // launched. Runs on the store's loop.
    bool connect(DesktopCallDeadlines& deadlines);

    // Drops every opened client and view, so each is opened afresh.
    void forgetClients();

    // The enabled sources of a kind, in the registry's order.
    std::vector<DesktopSource> sources(Kind kind);
    std::optional<DesktopSource> source(Kind kind, const std::string& uid);
    std::optional<std::string> defaultTaskList();
    // The user's addresses: every mail identity's address and aliases, and
    // the address each calendar account signs in with.
    std::vector<std::string> userAddresses();

    // The client of a source, opened on first use before `deadline`. None
    // when it cannot be opened, `error` then says why; none without an
    // error when the registry has no such source.
    GRef<ECalClient> client(Kind kind, const std::string& uid, DesktopCallDeadlines& deadlines,
                            DesktopClock::time_point deadline, GError** error);

private:
    // The source's client already open (a new reference), or none.
    GRef<ECalClient> opened(const std::string& uid);
    // The registry's source of that kind (a new reference), or none.
    GRef<ESource> registered(Kind kind, const std::string& uid);
    // Keeps a client opened by `desktopOpen` and starts its view.
    void adopt(const std::string& uid, DesktopOpened opened);
    void forgetLocked();
    void forgetRemovedSources();
    void serviceLost();
    static void onRegistryChange(ESourceRegistry*, ESource*, gpointer self);
    static void onViewChange(ECalClientView*, gpointer, gpointer self);
    static void onBackendDied(EClient*, gpointer self);
    static void onServiceVanished(GDBusConnection*, const gchar*, gpointer self);
    static void onFactoryAppeared(GDBusConnection*, const gchar*, const gchar*, gpointer self);

    std::function<void()> changed_;
    GMainContext* context_;
    GRef<GDBusConnection> bus_;
    GRef<ESourceRegistry> registry_;
    guint registryWatch_ = 0;
    guint factoryWatch_ = 0;
    std::mutex mutex_;  // guards what follows
    std::map<std::string, DesktopOpened> clients_;
    // A service went away since the clients were opened: they are dropped
    // before the next call (not inside the signal that told it).
    bool lost_ = false;
    // The factory left the bus; its return is announced.
    bool factoryGone_ = false;
};

}  // namespace perchlight
