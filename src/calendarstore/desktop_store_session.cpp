/*
 * Holds one thread's link to Evolution Data Server: the source registry and a cache of opened
 * clients, keyed by source uid. connect() has to succeed first; until then the listings come back
 * empty and client() returns null. sources() lists from the registry, client() opens a source with
 * a view on it or hands back the cached one, and calendarText() turns components read through a
 * client into a calendar that carries its own zones. Signals arrive on the thread's GLib context
 * and reach the owner through changed_. A lost service only sets lost_; the next client() call
 * then empties the cache before looking there.
 */
#include "calendarstore/desktop_store_session.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <set>

#include <sys/stat.h>

#include "calendarstore/calendarstore_log.h"
#include "core/day_calendar.h"
#include "platform/session_bus_address.h"

namespace perchlight {

namespace {

// The store's source registry and calendar factory on the session bus
// (Evolution Data Server 3.x).
constexpr const char* registryBusName = "org.gnome.evolution.dataserver.Sources5";
constexpr const char* factoryBusName = "org.gnome.evolution.dataserver.Calendar8";
// A first start of the store's services on a cold disk.
constexpr int startTimeoutMs = 25000;

// Serves both the listing in sources() and the check in client(), so a uid of the other kind is
// refused when it is first opened.
const char* extensionOf(DesktopStoreSession::Kind kind) {
    return kind == DesktopStoreSession::Kind::taskList ? E_SOURCE_EXTENSION_TASK_LIST : E_SOURCE_EXTENSION_CALENDAR;
}

// Building a std::string from null is undefined, so a value that is not set becomes an empty
// string.
std::string text(const char* value) { return value ? value : ""; }

// The registry's lists hold a reference on each source, so the references are given back along
// with the list.
void freeSources(GList* sources) { g_list_free_full(sources, g_object_unref); }

// Removes every handler connected with this data pointer, whatever its signal, so each
// g_signal_connect here must pass the session as its data. Null is accepted because registry_ is
// empty when connect() failed or was not called.
void disconnectAll(gpointer instance, gpointer data) {
    if (instance) g_signal_handlers_disconnect_by_data(instance, data);
}

}  // namespace

// Unknown methods, objects and interfaces count as a loss because a restarted service no longer
// has the object paths the old process handed out. A refusal such as access denied falls to the
// default and gives false. So does a null error: a failure that came without one is not taken for
// a loss.
bool desktopServiceLost(const GError* error) {
    if (!error) return false;
    if (error->domain == G_DBUS_ERROR) {
        switch (error->code) {
        case G_DBUS_ERROR_SERVICE_UNKNOWN:
        case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
        case G_DBUS_ERROR_NO_REPLY:
        case G_DBUS_ERROR_NO_SERVER:
        case G_DBUS_ERROR_DISCONNECTED:
        case G_DBUS_ERROR_UNKNOWN_METHOD:
        case G_DBUS_ERROR_UNKNOWN_OBJECT:
        case G_DBUS_ERROR_UNKNOWN_INTERFACE:
        case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
        case G_DBUS_ERROR_SPAWN_CHILD_SIGNALED:
        case G_DBUS_ERROR_SPAWN_FAILED: return true;
        default: return false;
        }
    }
    // A dropped bus connection shows up as an I/O error, and a bus failure inside libecal as its
    // own client error.
    return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CLOSED) ||
           g_error_matches(error, G_IO_ERROR, G_IO_ERROR_BROKEN_PIPE) ||
           g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CONNECTION_CLOSED) ||
           g_error_matches(error, E_CLIENT_ERROR, E_CLIENT_ERROR_DBUS_ERROR);
}

DesktopStoreSession::DesktopStoreSession(std::function<void()> changed) : changed_(std::move(changed)) {}

// Watches and handlers hold a bare pointer to this session, so they are removed before the members
// go. GLib shares the bus connection across the process, so it can outlive the session.
DesktopStoreSession::~DesktopStoreSession() {
    if (registryWatch_) g_bus_unwatch_name(registryWatch_);
    if (factoryWatch_) g_bus_unwatch_name(factoryWatch_);
    disconnectAll(registry_.get(), this);
    forgetClients();
}

bool DesktopStoreSession::connect() {
    // g_bus_get_sync finds the bus by itself; the address is fetched only to stop here when there
    // is none, and to name it in the log.
    const std::string address = sessionBusWithoutLaunch();
    if (address.empty()) {
        qCWarning(calendarStoreLog()) << "Desktop calendars unavailable: no session bus (DBUS_SESSION_BUS_ADDRESS is "
                                         "unset and there is no bus socket in XDG_RUNTIME_DIR)";
        return false;
    }
    GError* error = nullptr;
    // The registry is made even where nothing provides it (it then simply
    // lists nothing): ask the bus to start the store's registry first, which
    // fails at once where the store is not installed.
    bus_.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
    if (!bus_) {
        qCWarning(calendarStoreLog()) << "Desktop calendars unavailable: the session bus" << address.c_str()
                                      << "cannot be reached:" << (error ? error->message : "");
        g_clear_error(&error);
        return false;
    }
    // Blocks for at most startTimeoutMs, 25 seconds. The reply tells a fresh start from a service
    // already running; both will do, so its number is not read and only a null reply is a failure.
    GVariant* started = g_dbus_connection_call_sync(
        bus_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "StartServiceByName",
        g_variant_new("(su)", registryBusName, 0u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, startTimeoutMs,
        nullptr, &error);
    if (!started) {
        gchar* name = error ? g_dbus_error_get_remote_error(error) : nullptr;
        qCWarning(calendarStoreLog()) << "Desktop calendars unavailable: the source registry" << registryBusName
                                      << "did not start:" << (name ? name : "") << (error ? error->message : "");
        g_free(name);
        g_clear_error(&error);
        return false;
    }
    g_variant_unref(started);
    registry_.reset(e_source_registry_new_sync(nullptr, &error));
    if (!registry_) {
        qCWarning(calendarStoreLog()) << "Desktop calendars unavailable: the source registry did not answer:"
                                      << (error ? error->message : "");
        g_clear_error(&error);
        return false;
    }
    // One handler is enough for all five signals: it checks every opened client against the
    // registry instead of asking what changed.
    for (const char* signal : {"source-added", "source-removed", "source-changed", "source-enabled", "source-disabled"})
        g_signal_connect(registry_.get(), signal, G_CALLBACK(onRegistryChange), this);
    // Watching a name starts nothing: the factory is started by the first client.
    registryWatch_ = g_bus_watch_name_on_connection(bus_.get(), registryBusName, G_BUS_NAME_WATCHER_FLAGS_NONE, nullptr,
                                                    onServiceVanished, this, nullptr);
    // Both watches report on the thread-default context in force here, so connect() has to run on
    // the worker once that thread has pushed its own.
    factoryWatch_ = g_bus_watch_name_on_connection(bus_.get(), factoryBusName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                                   onFactoryAppeared, onServiceVanished, this, nullptr);
    return true;
}

// The view's handlers are removed before it is stopped, so nothing it still sends reaches this
// session. Pointers handed out by client() must not be used after this. factoryGone_ is left as it
// is, so the factory's return is still announced.
void DesktopStoreSession::forgetClients() {
    for (auto& [uid, opened] : clients_) {
        if (opened.view) {
            disconnectAll(opened.view.get(), this);
            e_cal_client_view_stop(opened.view.get(), nullptr);
        }
        disconnectAll(opened.client.get(), this);
    }
    clients_.clear();
    lost_ = false;
}

void DesktopStoreSession::forgetClientsIfLost() {
    if (lost_) forgetClients();
}

// With no client open nothing can be stale, so the loss is ignored. The cache stays filled until
// the next client() call, so a second report before then announces again.
void DesktopStoreSession::serviceLost() {
    if (clients_.empty()) return;
    qCDebug(calendarStoreLog()) << "Desktop calendars: a service went away; the calendars are opened again";
    lost_ = true;
    factoryGone_ = true;
    if (changed_) changed_();
}

// One dead backend marks the whole cache, not just its own client: every source is opened again on
// its next use.
void DesktopStoreSession::onBackendDied(EClient* client, gpointer self) {
    ESource* source = e_client_get_source(client);
    qCWarning(calendarStoreLog()) << "Desktop calendars: the backend of" << (source ? e_source_get_uid(source) : "?")
                                  << "died";
    static_cast<DesktopStoreSession*>(self)->serviceLost();
}

// GLib also calls this soon after the watch is set up if the name has no owner then. The empty
// cache keeps that from being logged as a loss.
void DesktopStoreSession::onServiceVanished(GDBusConnection*, const gchar* name, gpointer self) {
    auto* session = static_cast<DesktopStoreSession*>(self);
    if (session->clients_.empty()) return;
    qCWarning(calendarStoreLog()) << "Desktop calendars:" << name << "left the session bus";
    session->serviceLost();
}

// The factory's first start is reported here too, but factoryGone_ is still false then. Only an
// appearance after a loss is announced, and only once.
void DesktopStoreSession::onFactoryAppeared(GDBusConnection*, const gchar*, const gchar*, gpointer self) {
    auto* session = static_cast<DesktopStoreSession*>(self);
    if (!session->factoryGone_) return;
    session->factoryGone_ = false;
    if (session->changed_) session->changed_();
}

// Clients of removed sources go first, so that a read set off by changed_ does not find them in
// the cache.
void DesktopStoreSession::onRegistryChange(ESourceRegistry*, ESource*, gpointer self) {
    auto* session = static_cast<DesktopStoreSession*>(self);
    session->forgetRemovedSources();
    if (session->changed_) session->changed_();
}

void DesktopStoreSession::onViewChange(ECalClientView*, gpointer, gpointer self) {
    auto* session = static_cast<DesktopStoreSession*>(self);
    if (session->changed_) session->changed_();
}

// A disabled source is treated like a removed one. erase() returns the next entry, so only the
// kept branch advances: of a, b and c with b disabled, a is kept, b is erased and the loop goes on
// at c.
void DesktopStoreSession::forgetRemovedSources() {
    for (auto it = clients_.begin(); it != clients_.end();) {
        GRef<ESource> source(e_source_registry_ref_source(registry_.get(), it->first.c_str()));
        if (source && e_source_get_enabled(source.get())) {
            ++it;
            continue;
        }
        if (it->second.view) {
            disconnectAll(it->second.view.get(), this);
            e_cal_client_view_stop(it->second.view.get(), nullptr);
        }
        disconnectAll(it->second.client.get(), this);
        it = clients_.erase(it);
    }
}

// Each entry holds copies, so it stays valid after the list is freed. Until client() has opened a
// source, isWritable keeps the default of DesktopSource.
std::vector<DesktopSource> DesktopStoreSession::sources(Kind kind) {
    std::vector<DesktopSource> found;
    if (!registry_) return found;
    const char* extension = extensionOf(kind);
    GList* list = e_source_registry_list_enabled(registry_.get(), extension);
    for (GList* at = list; at; at = at->next) {
        auto* source = static_cast<ESource*>(at->data);
        DesktopSource entry;
        entry.uid = text(e_source_get_uid(source));
        gchar* name = e_source_dup_display_name(source);
        entry.title = text(name);
        g_free(name);
        // Task list and calendar extensions both derive from ESourceSelectable, which holds the
        // color, so one cast serves both kinds.
        auto* selectable = static_cast<ESourceSelectable*>(e_source_get_extension(source, extension));
        gchar* color = e_source_selectable_dup_color(selectable);
        entry.color = text(color);
        g_free(color);
        // A parent alone does not make an account: only one with the collection extension gives
        // its name, and a source under a plain group keeps an empty account.
        if (const gchar* parent = e_source_get_parent(source)) {
            GRef<ESource> collection(e_source_registry_ref_source(registry_.get(), parent));
            if (collection && e_source_has_extension(collection.get(), E_SOURCE_EXTENSION_COLLECTION)) {
                gchar* account = e_source_dup_display_name(collection.get());
                entry.account = text(account);
                g_free(account);
            }
        }
        // Whether items can be written is the client's to say, once open.
        if (const auto opened = clients_.find(entry.uid); opened != clients_.end())
            entry.isWritable = !e_client_is_readonly(E_CLIENT(opened->second.client.get()));
        found.push_back(std::move(entry));
    }
    freeSources(list);
    return found;
}

// Searches the listing rather than the registry, so a disabled source or one of the other kind
// gives nullopt even though its uid exists.
std::optional<DesktopSource> DesktopStoreSession::source(Kind kind, const std::string& uid) {
    // The entry is moved out of the temporary list, which lives until the loop ends.
    for (DesktopSource& source : sources(kind))
        if (source.uid == uid) return std::move(source);
    return std::nullopt;
}

std::optional<std::string> DesktopStoreSession::defaultTaskList() {
    if (!registry_) return std::nullopt;
    GRef<ESource> source(e_source_registry_ref_default_task_list(registry_.get()));
    if (!source) return std::nullopt;
    return text(e_source_get_uid(source.get()));
}

std::vector<std::string> DesktopStoreSession::userAddresses() {
    std::vector<std::string> addresses;
    if (!registry_) return addresses;
    std::set<std::string> seen;
    // insert() tells whether the address is new, so one used by both an identity and an account is
    // listed once, at its first place. The comparison is exact: spellings that differ in case
    // count as two.
    const auto add = [&](const char* address) {
        if (address && *address && seen.insert(address).second) addresses.emplace_back(address);
    };
    GList* identities = e_source_registry_list_enabled(registry_.get(), E_SOURCE_EXTENSION_MAIL_IDENTITY);
    for (GList* at = identities; at; at = at->next) {
        auto* identity = static_cast<ESourceMailIdentity*>(
            e_source_get_extension(static_cast<ESource*>(at->data), E_SOURCE_EXTENSION_MAIL_IDENTITY));
        gchar* address = e_source_mail_identity_dup_address(identity);
        add(address);
        g_free(address);
        // The addresses are the table's keys. A hash table has no fixed order, so neither have the
        // aliases of one identity.
        if (GHashTable* aliases = e_source_mail_identity_get_aliases_as_hash_table(identity)) {
            GHashTableIter iter;
            gpointer key = nullptr;
            g_hash_table_iter_init(&iter, aliases);
            while (g_hash_table_iter_next(&iter, &key, nullptr)) add(static_cast<const char*>(key));
            g_hash_table_unref(aliases);
        }
    }
    freeSources(identities);
    GList* calendars = e_source_registry_list_enabled(registry_.get(), E_SOURCE_EXTENSION_WEBDAV_BACKEND);
    for (GList* at = calendars; at; at = at->next) {
        auto* webdav = static_cast<ESourceWebdav*>(
            e_source_get_extension(static_cast<ESource*>(at->data), E_SOURCE_EXTENSION_WEBDAV_BACKEND));
        gchar* address = e_source_webdav_dup_email_address(webdav);
        add(address);
        g_free(address);
    }
    freeSources(calendars);
    return addresses;
}

// The returned pointer is borrowed from the cache and ends with its entry, so look it up again in
// each job. Null does not promise a set error: with no registry, or a uid that is unknown or of
// the other kind, error is left untouched.
ECalClient* DesktopStoreSession::client(Kind kind, const std::string& uid, GError** error) {
    // Has to come before the lookup, or a client of the ended service would be handed out again.
    forgetClientsIfLost();
    if (const auto opened = clients_.find(uid); opened != clients_.end()) return opened->second.client.get();
    if (!registry_) return nullptr;
    GRef<ESource> source(e_source_registry_ref_source(registry_.get(), uid.c_str()));
    if (!source || !e_source_has_extension(source.get(), extensionOf(kind))) return nullptr;
    const ECalClientSourceType type =
        kind == Kind::taskList ? E_CAL_CLIENT_SOURCE_TYPE_TASKS : E_CAL_CLIENT_SOURCE_TYPE_EVENTS;
    // No waiting for an account to come online: an offline one reads its cache.
    GRef<ECalClient> client(E_CAL_CLIENT(e_cal_client_connect_sync(source.get(), type, -1, nullptr, error)));
    if (!client) return nullptr;
    g_signal_connect(client.get(), "backend-died", G_CALLBACK(onBackendDied), this);
    // Floating times and dates are the user's local ones.
    const std::string local = zoneIdInForce();
    // A name libical does not know gives null, and the client then keeps its own default zone. The
    // zone belongs to libical and is not released here.
    if (ICalTimezone* zone = i_cal_timezone_get_builtin_timezone(local.c_str()))
        e_cal_client_set_default_timezone(client.get(), zone);
    Opened opened;
    ECalClientView* view = nullptr;
    // The query matches every object. Failing to get a view is tolerated: the client can still be
    // read, but its changes are not announced.
    if (e_cal_client_get_view_sync(client.get(), "#t", &view, nullptr, nullptr)) {
        opened.view.reset(view);
        // Only what changes after this point: the read that follows sees the rest.
        e_cal_client_view_set_flags(view, E_CAL_CLIENT_VIEW_FLAGS_NONE, nullptr);
        // Connected before the view starts, so that no change slips in between.
        for (const char* signal : {"objects-added", "objects-modified", "objects-removed"})
            g_signal_connect(view, signal, G_CALLBACK(onViewChange), this);
        e_cal_client_view_start(view, nullptr);
    }
    opened.client = std::move(client);
    // Taken before the entry moves into the map; the move hands on ownership but leaves the object
    // where it is.
    ECalClient* raw = opened.client.get();
    clients_.emplace(uid, std::move(opened));
    return raw;
}

icaltimezone* DesktopStoreSession::zone(ECalClient* client, const char* tzid) {
    if (!tzid) return nullptr;
    ICalTimezone* found = nullptr;
    if (!e_cal_client_get_timezone_sync(client, tzid, &found, nullptr, nullptr) || !found) return nullptr;
    // The client keeps its zones for its own life.
    return static_cast<icaltimezone*>(i_cal_object_get_native(I_CAL_OBJECT(found)));
}

std::string DesktopStoreSession::calendarText(ECalClient* client, ICalComponent* component) {
    return calendarText(client, std::vector<ICalComponent*>{component});
}

// Zone names are gathered under libical's lock, the zones are fetched without it because zone()
// may wait on the service, and the lock is taken again for writing. Zones are written ahead of the
// components that name them.
std::string DesktopStoreSession::calendarText(ECalClient* client, const std::vector<ICalComponent*>& components) {
    std::vector<icalcomponent*> natives;
    for (ICalComponent* component : components)
        natives.push_back(static_cast<icalcomponent*>(i_cal_object_get_native(I_CAL_OBJECT(component))));
    std::vector<std::string> named;
    {
        std::lock_guard guard(libicalLock());
        for (icalcomponent* native : natives)
            for (icalproperty* p = icalcomponent_get_first_property(native, ICAL_ANY_PROPERTY); p;
                 p = icalcomponent_get_next_property(native, ICAL_ANY_PROPERTY)) {
                icalparameter* tzid = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER);
                const char* name = tzid ? icalparameter_get_tzid(tzid) : nullptr;
                // Names are kept in order of first use. A master whose start and end name one zone
                // and a moved occurrence that names it again give a single entry.
                if (name && std::find(named.begin(), named.end(), name) == named.end()) named.emplace_back(name);
            }
    }
    std::vector<icaltimezone*> found;
    // A zone the client cannot supply is left out without failing the whole; the component's text
    // still names it.
    for (const std::string& name : named)
        if (icaltimezone* z = zone(client, name.c_str())) found.push_back(z);
    std::lock_guard guard(libicalLock());
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Perchlight//Desktop calendars//EN\r\n";
    const auto append = [&text](icalcomponent* block) {
        // The _r form returns malloc memory owned by the caller, hence free() and not g_free(). A
        // zone without a component, such as UTC, gives a null block and adds nothing.
        if (char* written = block ? icalcomponent_as_ical_string_r(block) : nullptr) {
            text += written;
            free(written);
        }
    };
    for (icaltimezone* z : found) append(icaltimezone_get_component(z));
    for (icalcomponent* native : natives) append(native);
    return text + "END:VCALENDAR\r\n";
}

}  // namespace perchlight
