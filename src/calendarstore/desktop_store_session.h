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

// What the worker keeps between jobs: the source registry and one client
// (with its live view) per source it has read. Worker thread only.
class DesktopStoreSession {
public:
    enum class Kind { taskList, calendar };

    // `changed` is called on the worker after any change the registry or a
    // view reports.
    explicit DesktopStoreSession(std::function<void()> changed);
    ~DesktopStoreSession();

    // Blocks until the registry answers or fails; false when the store is
    // not there.
    bool connect();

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
    // A zone the client knows by TZID (the component's own or libical's).
    icaltimezone* zone(ECalClient* client, const char* tzid);

private:
    struct Opened {
        GRef<ECalClient> client;
        GRef<ECalClientView> view;
    };

    void forgetRemovedSources();
    static void onRegistryChange(ESourceRegistry*, ESource*, gpointer self);
    static void onViewChange(ECalClientView*, gpointer, gpointer self);

    std::function<void()> changed_;
    GRef<ESourceRegistry> registry_;
    std::map<std::string, Opened> clients_;
};

}  // namespace perchlight
