#pragma once

// The GLib side of the desktop store: included only by the files that talk
// to Evolution Data Server, and before any Qt header (GLib names a struct
// member `signals`, which Qt defines as a word of its own).
#include <libecal/libecal.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "calendarstore/desktop_store_mapping.h"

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

// What the worker keeps between jobs: the source registry and one client
// (with its live view) per source it has read. Worker thread only.
//
// The services may end and be started again (by the bus, on the next call)
// at any time: a client whose backend died, or any client once the registry
// or the calendar factory leaves the bus, is dropped before the next call and
// opened again on first use; `changed` is called when that is noticed and
// when the factory is back, so the cards read again.
class DesktopStoreSession {
public:
    enum class Kind { taskList, calendar };

    // `changed` is called on the worker after any change the registry or a
    // view reports.
    explicit DesktopStoreSession(std::function<void()> changed);
    ~DesktopStoreSession();

    // Blocks until the registry answers or fails; false when the store is
    // not there. Without a session bus (no address and no socket in the
    // runtime folder) it fails at once rather than have one launched.
    bool connect();

    // Drops every opened client and view, so each is opened afresh.
    void forgetClients();

    // The enabled sources of a kind, in the registry's order.
    std::vector<DesktopSource> sources(Kind kind);
    std::optional<DesktopSource> source(Kind kind, const std::string& uid);
    std::optional<std::string> defaultTaskList();
    // The user's addresses: every mail identity's address and aliases, and
    // the address each calendar account signs in with.
    std::vector<std::string> userAddresses();

    // The client of a source, connected on first use (with its view started).
    // None when it cannot be opened; `error` then says why.
    ECalClient* client(Kind kind, const std::string& uid, GError** error);

    // The component's own text wrapped in a calendar with the zones it names,
    // so that the folder store's readers and writers see it whole.
    std::string calendarText(ECalClient* client, ICalComponent* component);
    // The same for several components of one calendar (a series' master and
    // its moved occurrences), each zone once.
    std::string calendarText(ECalClient* client, const std::vector<ICalComponent*>& components);
    // A zone the client knows by TZID (the component's own or libical's).
    icaltimezone* zone(ECalClient* client, const char* tzid);

private:
    struct Opened {
        GRef<ECalClient> client;
        GRef<ECalClientView> view;
    };

    void forgetRemovedSources();
    void forgetClientsIfLost();
    void serviceLost();
    static void onRegistryChange(ESourceRegistry*, ESource*, gpointer self);
    static void onViewChange(ECalClientView*, gpointer, gpointer self);
    static void onBackendDied(EClient*, gpointer self);
    static void onServiceVanished(GDBusConnection*, const gchar*, gpointer self);
    static void onFactoryAppeared(GDBusConnection*, const gchar*, const gchar*, gpointer self);

    std::function<void()> changed_;
    GRef<GDBusConnection> bus_;
    GRef<ESourceRegistry> registry_;
    std::map<std::string, Opened> clients_;
    guint registryWatch_ = 0;
    guint factoryWatch_ = 0;
    // A service went away since the clients were opened: they are dropped
    // before the next call (not inside the signal that told it).
    bool lost_ = false;
    // The factory left the bus; its return is announced.
    bool factoryGone_ = false;
};

}  // namespace perchlight
