/*
 * Keeps a connection to Evolution Data Server: the source registry plus a cache of opened clients,
 * each with a live view if one could be made. connect() comes first; until it has made the
 * registry, listings come back empty and client() opens nothing new. client() answers from the
 * cache, or has desktopOpen() build the objects on the store's loop while the calling thread
 * waits, then hands them to adopt(). Signals about sources, items and lost services end in
 * `changed_`; a lost service also sets a flag that makes opened() empty the cache on its next
 * call. The free functions at the end find time zones and write components out as calendar text.
 */
#include "desktopcalendars/desktop_store_session.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

#include <sys/stat.h>

#include "calendardata/day_calendar.h"
#include "calendardata/ical_zone_names.h"
#include "calendarstore/calendarstore_log.h"
#include "platform/session_bus_address.h"

namespace perchlight {

namespace {

// The store's source registry and calendar factory on the session bus
// (Evolution Data Server 3.x).
constexpr const char* registryBusName = "org.gnome.evolution.dataserver.Sources5";
constexpr const char* factoryBusName = "org.gnome.evolution.dataserver.Calendar8";
// The same extension name both selects the sources of a kind in the registry and fetches the
// extension that holds their colour.
const char* extensionOf(DesktopKind kind) {
    return kind == DesktopKind::taskList ? E_SOURCE_EXTENSION_TASK_LIST : E_SOURCE_EXTENSION_CALENDAR;
}

// Turns null into an empty string. It copies and frees nothing, so a caller that got its string
// from a `_dup_` function still has to g_free it afterwards.
std::string text(const char* value) { return value ? value : ""; }

// The registry's list functions hand over the list and a reference on each source in it, so both
// are released here. A null list, meaning no sources, is fine.
void freeSources(GList* sources) { g_list_free_full(sources, g_object_unref); }

// Finds handlers by their data pointer, so one call removes each handler connected with this
// session as data, whatever the signal. Handlers that others put on the same object stay.
void disconnectAll(gpointer instance, gpointer data) {
    if (instance) g_signal_handlers_disconnect_by_data(instance, data);
}

}  // namespace

// Sorts errors into "reopen the clients" (true) and "the store said no" (false). A D-Bus error is
// decided by its code alone; other domains go on to the message text and the connection errors
// below. G_IO_ERROR_CANCELLED is not among them, so an open that desktopOpen() gives up on at its
// deadline does not count as a lost service.
bool desktopServiceLost(const GError* error) {
    if (!error) return false;
    if (error->domain == G_DBUS_ERROR) {
        switch (error->code) {
        case G_DBUS_ERROR_SERVICE_UNKNOWN:
        case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
        case G_DBUS_ERROR_NO_REPLY:
        case G_DBUS_ERROR_NO_SERVER:
        case G_DBUS_ERROR_DISCONNECTED:
        // An unknown method, object or interface counts as lost too: a client that outlived its
        // service's process may reach a new process that does not have the objects the client
        // still addresses.
        case G_DBUS_ERROR_UNKNOWN_METHOD:
        case G_DBUS_ERROR_UNKNOWN_OBJECT:
        case G_DBUS_ERROR_UNKNOWN_INTERFACE:
        case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
        case G_DBUS_ERROR_SPAWN_CHILD_SIGNALED:
        case G_DBUS_ERROR_SPAWN_FAILED: return true;
        default: return false;
        }
    }
    // A client's proxy whose service left the bus, before the watch on the
    // bus told us so: GLib says this only in words (untranslated in the C
    // locale; elsewhere the next read finds the clients forgotten).
    if (error->message && std::strstr(error->message, "proxy is for the well-known name") &&
        std::strstr(error->message, "without an owner"))
        return true;
    return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CLOSED) ||
           g_error_matches(error, G_IO_ERROR, G_IO_ERROR_BROKEN_PIPE) ||
           g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CONNECTION_CLOSED) ||
           g_error_matches(error, E_CLIENT_ERROR, E_CLIENT_ERROR_DBUS_ERROR);
}

// Takes its own reference on the loop's context, given back in the destructor. Nothing touches the
// bus until connect().
DesktopStoreSession::DesktopStoreSession(std::function<void()> changed, GMainContext* context)
    : changed_(std::move(changed)), context_(g_main_context_ref(context)) {}

// The name watches and signal handlers hold a bare `this`, so they are cut before the members they
// would use go away. The watch ids stay 0 when connect() failed early, and 0 is not a valid id to
// unwatch.
DesktopStoreSession::~DesktopStoreSession() {
    if (registryWatch_) g_bus_unwatch_name(registryWatch_);
    if (factoryWatch_) g_bus_unwatch_name(factoryWatch_);
    disconnectAll(registry_.get(), this);
    forgetClients();
    registry_.reset();
    bus_.reset();
    g_main_context_unref(context_);
}

// Three steps, each needing the one before: reach the bus, have it start the registry service,
// open the registry. They share one deadline, so a slow first step leaves less time for the later
// ones. Handlers and watches are attached only after the last step succeeds, so a failed attempt
// has none to undo.
bool DesktopStoreSession::connect(DesktopCallDeadlines& deadlines) {
    const std::string address = sessionBusWithoutLaunch();
    if (address.empty()) {
        qCWarning(calendarStoreLog()) << "Desktop calendars unavailable: no session bus (DBUS_SESSION_BUS_ADDRESS is "
                                         "unset and there is no bus socket in XDG_RUNTIME_DIR)";
        return false;
    }
    GError* error = nullptr;
    const DesktopClock::time_point deadline = DesktopClock::now() + desktopStartTime;
    // The registry is made even where nothing provides it (it then simply
    // lists nothing): ask the bus to start the store's registry first, which
    // fails at once where the store is not installed.
    DesktopTimedCall reach(deadlines, deadline, registryBusName, "connecting to the session bus");
    bus_.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, reach.cancellable(), &error));
    if (!bus_) {
        qCWarning(calendarStoreLog()) << "Desktop calendars unavailable: the session bus" << address.c_str()
                                      << "cannot be reached:" << (error ? error->message : "");
        g_clear_error(&error);
        return false;
    }
    // GLib's shared session connection raises SIGTERM in the whole process
    // when the bus goes away; the app outlives its bus and says the store is
    // unavailable instead.
    g_dbus_connection_set_exit_on_close(bus_.get(), FALSE);
    DesktopTimedCall start(deadlines, deadline, registryBusName, "starting");
    // The bus answers with a number that tells a fresh start from a service that was already
    // running. Both are fine here, so only a missing reply counts as failure.
    GVariant* started = g_dbus_connection_call_sync(
        bus_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "StartServiceByName",
        g_variant_new("(su)", registryBusName, 0u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
        static_cast<int>(desktopStartTime.count()), start.cancellable(), &error);
    start.cutShort();
    if (!started) {
        // The remote error name is a new string, or null when the error did not come from the bus,
        // for example after a local timeout or cancel.
        gchar* name = error ? g_dbus_error_get_remote_error(error) : nullptr;
        qCWarning(calendarStoreLog()) << "Desktop calendars unavailable: the source registry" << registryBusName
                                      << "did not start:" << (name ? name : "") << (error ? error->message : "");
        g_free(name);
        g_clear_error(&error);
        return false;
    }
    g_variant_unref(started);
    DesktopTimedCall answer(deadlines, deadline, registryBusName, "opening the source registry");
    registry_.reset(e_source_registry_new_sync(answer.cancellable(), &error));
    answer.cutShort();
    if (!registry_) {
        qCWarning(calendarStoreLog()) << "Desktop calendars unavailable: the source registry did not answer:"
                                      << (error ? error->message : "");
        g_clear_error(&error);
        return false;
    }
    for (const char* signal : {"source-added", "source-removed", "source-changed", "source-enabled", "source-disabled"})
        g_signal_connect(registry_.get(), signal, G_CALLBACK(onRegistryChange), this);
    // Watching a name starts nothing: the factory is started by the first client.
    registryWatch_ = g_bus_watch_name_on_connection(bus_.get(), registryBusName, G_BUS_NAME_WATCHER_FLAGS_NONE, nullptr,
                                                    onServiceVanished, this, nullptr);
    // GLib reports a name's present state once when a watch begins, not only later changes. The
    // handlers allow for that: with no clients open a "vanished" is ignored, and with
    // `factoryGone_` false an "appeared" is ignored.
    factoryWatch_ = g_bus_watch_name_on_connection(bus_.get(), factoryBusName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                                   onFactoryAppeared, onServiceVanished, this, nullptr);
    return true;
}

// Needs `mutex_` held. Handlers are removed before a view is stopped, so nothing it still emits
// reaches this session. Clearing the map drops only the session's references; a thread that got a
// client from opened() or client() keeps it alive through its own.
void DesktopStoreSession::forgetLocked() {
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

void DesktopStoreSession::forgetClients() {
    std::lock_guard guard(mutex_);
    forgetLocked();
}

// With no clients open there is nothing to reopen, so the loss is not announced. Otherwise the
// clients are only marked here, and opened() drops them later.
void DesktopStoreSession::serviceLost() {
    {
        std::lock_guard guard(mutex_);
        if (clients_.empty()) return;
        lost_ = true;
        factoryGone_ = true;
    }
    qCDebug(calendarStoreLog()) << "Desktop calendars: a service went away; the calendars are opened again";
    // Called after the lock is released: a callback that reads again at once, say through
    // sources(), comes back to opened(), which takes the same non-recursive mutex.
    if (changed_) changed_();
}

void DesktopStoreSession::onBackendDied(EClient* client, gpointer self) {
    ESource* source = e_client_get_source(client);
    qCWarning(calendarStoreLog()) << "Desktop calendars: the backend of" << (source ? e_source_get_uid(source) : "?")
                                  << "died";
    static_cast<DesktopStoreSession*>(self)->serviceLost();
}

void DesktopStoreSession::onServiceVanished(GDBusConnection*, const gchar* name, gpointer self) {
    auto* session = static_cast<DesktopStoreSession*>(self);
    {
        std::lock_guard guard(session->mutex_);
        // serviceLost() makes this check as well; making it here first also keeps the warning out
        // of the log when no client was open.
        if (session->clients_.empty()) return;
    }
    qCWarning(calendarStoreLog()) << "Desktop calendars:" << name << "left the session bus";
    session->serviceLost();
}

void DesktopStoreSession::onFactoryAppeared(GDBusConnection*, const gchar*, const gchar*, gpointer self) {
    auto* session = static_cast<DesktopStoreSession*>(self);
    {
        std::lock_guard guard(session->mutex_);
        // Announces a return only after a loss that serviceLost() recorded, and clears the flag so
        // that one loss gives at most one announcement. The factory's first start, caused by
        // opening a client, passes silently.
        if (!session->factoryGone_) return;
        session->factoryGone_ = false;
    }
    if (session->changed_) session->changed_();
}

void DesktopStoreSession::onRegistryChange(ESourceRegistry*, ESource*, gpointer self) {
    auto* session = static_cast<DesktopStoreSession*>(self);
    // Cached clients of removed sources go first, so a read set off by `changed_` cannot be given
    // one of them.
    session->forgetRemovedSources();
    if (session->changed_) session->changed_();
}

void DesktopStoreSession::onViewChange(ECalClientView*, gpointer, gpointer self) {
    auto* session = static_cast<DesktopStoreSession*>(self);
    if (session->changed_) session->changed_();
}

// Checks each cached uid against the registry and drops the client when its source is gone or
// disabled. Clients of other sources stay open, with their views running.
void DesktopStoreSession::forgetRemovedSources() {
    std::lock_guard guard(mutex_);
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
        // erase() returns the next entry, so the loop advances either here or at the `++it` above,
        // never at both.
        it = clients_.erase(it);
    }
}

// Opens no client. A source not yet read therefore keeps the default `isWritable = true`, and the
// real answer shows only in a listing made after client() has opened it.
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
        auto* selectable = static_cast<ESourceSelectable*>(e_source_get_extension(source, extension));
        gchar* color = e_source_selectable_dup_color(selectable);
        entry.color = text(color);
        g_free(color);
        // The account is the parent's display name, and only if that parent is a collection. A
        // source with another kind of parent, or with none, keeps an empty account.
        if (const gchar* parent = e_source_get_parent(source)) {
            GRef<ESource> collection(e_source_registry_ref_source(registry_.get(), parent));
            if (collection && e_source_has_extension(collection.get(), E_SOURCE_EXTENSION_COLLECTION)) {
                gchar* account = e_source_dup_display_name(collection.get());
                entry.account = text(account);
                g_free(account);
            }
        }
        // Whether items can be written is the client's to say, once open.
        if (GRef<ECalClient> client = opened(entry.uid))
            entry.isWritable = !e_client_is_readonly(E_CLIENT(client.get()));
        found.push_back(std::move(entry));
    }
    freeSources(list);
    return found;
}

// Searches the enabled sources only, so a disabled source gives none even though the registry
// still knows it. The match is moved out of the temporary list, which lives until the loop ends.
std::optional<DesktopSource> DesktopStoreSession::source(Kind kind, const std::string& uid) {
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

// Mail identities come first, then sources with a WebDAV extension, whether they are calendars or
// not. Addresses keep the order in which they are first met, except that the aliases of one
// identity come in hash-table order.
std::vector<std::string> DesktopStoreSession::userAddresses() {
    std::vector<std::string> addresses;
    if (!registry_) return addresses;
    std::set<std::string> seen;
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
        // The alias table has the addresses as its keys and may be null when there are no aliases.
        // add() copies each key, so the table can be released right after the loop.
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

// This is where a recorded loss takes effect: the whole cache is emptied, not just this uid, so
// each source is opened again on its next use. The reference is taken under the lock, so another
// thread that drops the entry cannot free the client on its way out.
GRef<ECalClient> DesktopStoreSession::opened(const std::string& uid) {
    std::lock_guard guard(mutex_);
    if (lost_) forgetLocked();
    const auto found = clients_.find(uid);
    if (found == clients_.end()) return nullptr;
    return GRef<ECalClient>(static_cast<ECalClient*>(g_object_ref(found->second.client.get())));
}

GRef<ESource> DesktopStoreSession::registered(Kind kind, const std::string& uid) {
    if (!registry_) return nullptr;
    GRef<ESource> source(e_source_registry_ref_source(registry_.get(), uid.c_str()));
    if (!source || !e_source_has_extension(source.get(), extensionOf(kind))) return nullptr;
    return source;
}

// Takes over the client and its view. Handlers are connected before the view is started, so its
// first report is not missed. A view is optional; without one the client can still be read, but
// changes to its items are not announced.
void DesktopStoreSession::adopt(const std::string& uid, DesktopOpened opened) {
    if (!opened.client) return;
    g_signal_connect(opened.client.get(), "backend-died", G_CALLBACK(onBackendDied), this);
    if (ECalClientView* view = opened.view.get()) {
        for (const char* signal : {"objects-added", "objects-modified", "objects-removed"})
            g_signal_connect(view, signal, G_CALLBACK(onViewChange), this);
        e_cal_client_view_start(view, nullptr);
    }
    std::lock_guard guard(mutex_);
    // The entry is new and empty unless another thread opened the same source meanwhile. In that
    // case the later client replaces the earlier, whose handlers are cut and view stopped so that
    // a change is not announced twice.
    auto& kept = clients_[uid];
    if (kept.view) {
        disconnectAll(kept.view.get(), this);
        e_cal_client_view_stop(kept.view.get(), nullptr);
    }
    if (kept.client) disconnectAll(kept.client.get(), this);
    kept = std::move(opened);
}

// The lock is not held while the source is opened, so two threads may open the same one at once;
// adopt() settles which stays cached, and each caller still gets a working client.
GRef<ECalClient> DesktopStoreSession::client(Kind kind, const std::string& uid, DesktopCallDeadlines& deadlines,
                                             DesktopClock::time_point deadline, GError** error) {
    if (GRef<ECalClient> open = opened(uid)) return open;
    GRef<ESource> source = registered(kind, uid);
    if (!source) return nullptr;
    DesktopOpened made = desktopOpen(source.get(), kind, context_, deadlines, deadline, error);
    if (!made.client) return nullptr;
    // A reference of the caller's own, taken before `made` is moved into the cache, where another
    // thread may drop it at any moment.
    GRef<ECalClient> client(static_cast<ECalClient*>(g_object_ref(made.client.get())));
    adopt(uid, std::move(made));
    return client;
}

namespace {

// One open handed to the store's loop, where the client and its view are
// made so that they signal there; the lane that asked waits for it.
struct DesktopOpenWait {
    // Guards `done`. The loop stores the client, view or error before finish() sets the flag under
    // this mutex, so a waiter that sees `done` also sees the finished results.
    std::mutex mutex;
    std::condition_variable doneSignal;
    bool done = false;
    DesktopOpened opened;
    GError* error = nullptr;
    // An own reference, since the calls on the loop may outlast the waiter's timed call, from
    // which the cancellable comes.
    GCancellable* cancellable = nullptr;
    DesktopKind kind = DesktopKind::calendar;
    GRef<ESource> source;

    ~DesktopOpenWait() {
        g_clear_error(&error);
        if (cancellable) g_object_unref(cancellable);
    }
    void finish() {
        {
            std::lock_guard guard(mutex);
            done = true;
        }
        doneSignal.notify_all();
    }
};
using DesktopOpenHandle = std::shared_ptr<DesktopOpenWait>;

// Last step of an open. A view that could not be made is not an error: `opened.view` stays empty
// and the open still succeeds.
void desktopViewMade(GObject* client, GAsyncResult* result, gpointer data) {
    std::unique_ptr<DesktopOpenHandle> handle(static_cast<DesktopOpenHandle*>(data));
    ECalClientView* view = nullptr;
    if (e_cal_client_get_view_finish(E_CAL_CLIENT(client), result, &view, nullptr)) (*handle)->opened.view.reset(view);
    (*handle)->finish();
}

// Each callback owns a heap-allocated handle that keeps the shared wait alive, so an answer
// arriving after the waiter gave up still has somewhere to go. On failure the handle is freed
// here; on success it passes to desktopViewMade().
void desktopClientMade(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<DesktopOpenHandle> handle(static_cast<DesktopOpenHandle*>(data));
    DesktopOpenWait& wait = **handle;
    GError* error = nullptr;
    EClient* client = e_cal_client_connect_finish(result, &error);
    if (!client) {
        wait.error = error;
        wait.finish();
        return;
    }
    wait.opened.client.reset(E_CAL_CLIENT(client));
    // The query "#t" matches every item, so the view reports changes anywhere in the source.
    e_cal_client_get_view(wait.opened.client.get(), "#t", wait.cancellable, desktopViewMade, handle.release());
}

// Runs once on the store's loop. The handle in `data` belongs to the idle source and is freed by
// desktopDropHandle() when that source goes, so the connect call gets a new handle of its own.
gboolean desktopStartOpen(gpointer data) {
    auto* handle = static_cast<DesktopOpenHandle*>(data);
    DesktopOpenWait& wait = **handle;
    const ECalClientSourceType type =
        wait.kind == DesktopKind::taskList ? E_CAL_CLIENT_SOURCE_TYPE_TASKS : E_CAL_CLIENT_SOURCE_TYPE_EVENTS;
    // No waiting for an account to come online (-1): an offline one reads its cache.
    e_cal_client_connect(wait.source.get(), type, static_cast<guint32>(-1), wait.cancellable, desktopClientMade,
                         new DesktopOpenHandle(*handle));
    return G_SOURCE_REMOVE;
}

void desktopDropHandle(gpointer data) { delete static_cast<DesktopOpenHandle*>(data); }

}  // namespace

// Queues desktopStartOpen() on `context` and blocks until the chain of callbacks calls finish().
// The calling thread must not be the one that runs `context`: it would hold up the very step it
// waits for until the time ran out.
DesktopOpened desktopOpen(ESource* source, DesktopKind kind, GMainContext* context, DesktopCallDeadlines& deadlines,
                          DesktopClock::time_point deadline, GError** error) {
    const std::string uid = text(e_source_get_uid(source));
    const DesktopClock::time_point until = desktopDeadline(deadline, desktopOpenTime);
    DesktopTimedCall open(deadlines, until, uid, "open");
    auto wait = std::make_shared<DesktopOpenWait>();
    wait->cancellable = static_cast<GCancellable*>(g_object_ref(open.cancellable()));
    wait->kind = kind;
    wait->source.reset(static_cast<ESource*>(g_object_ref(source)));
    // The client and its view are made on the store's loop, so that they
    // signal there; the open itself does not block the loop.
    GSource* start = g_idle_source_new();
    g_source_set_callback(start, desktopStartOpen, new DesktopOpenHandle(wait), desktopDropHandle);
    g_source_attach(start, context);
    g_source_unref(start);
    {
        // The cancelled open answers at once; a loop already gone never
        // answers, so the wait ends at the deadline too.
        std::unique_lock lock(wait->mutex);
        // The extra 200 ms let a cancelled open report its own error through the loop before the
        // waiter gives up.
        wait->doneSignal.wait_until(lock, until + std::chrono::milliseconds(200), [&] { return wait->done; });
        if (!wait->done || !wait->opened.client) {
            if (wait->error) {
                // Ownership of the error moves to the caller, or it is freed if the caller passed
                // no `error`. The pointer is cleared so that the destructor of the wait does not
                // free it a second time.
                g_propagate_error(error, wait->error);
                wait->error = nullptr;
            } else {
                g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_CANCELLED,
                                    "the calendar service did not answer in time");
            }
            open.cutShort();
            return {};
        }
    }
    open.cutShort();
    DesktopOpened opened = std::move(wait->opened);
    // Floating times and dates are the user's local ones.
    const std::string local = zoneIdInForce();
    {
        // A name zone.tab lacks grows libical's list of built-in zones, and
        // the client's copy of the zone loads a built-in zone's rules.
        const LibicalLock guard;
        if (ICalTimezone* zone = i_cal_timezone_get_builtin_timezone(local.c_str()))
            e_cal_client_set_default_timezone(opened.client.get(), zone);
    }
    // Only what changes after this point: the read that follows sees the rest.
    if (opened.view) e_cal_client_view_set_flags(opened.view.get(), E_CAL_CLIENT_VIEW_FLAGS_NONE, nullptr);
    return opened;
}

// The result is borrowed from the client: do not free it, and use it only while the client is
// held. An unknown zone, a failed call and a missed deadline all give null, since the call's error
// is not kept.
icaltimezone* desktopZone(ECalClient* client, const char* tzid, DesktopCallDeadlines& deadlines,
                          DesktopClock::time_point deadline) {
    if (!tzid) return nullptr;
    {
        // The client's zones, and libical's built-in ones, which it copies
        // into them: without a call to the service, and under the lock, as
        // libical's zone list is reached.
        const LibicalLock guard;
        if (ICalTimezone* known = e_timezone_cache_get_timezone(E_TIMEZONE_CACHE(client), tzid))
            return static_cast<icaltimezone*>(i_cal_object_get_native(I_CAL_OBJECT(known)));
    }
    ESource* source = e_client_get_source(E_CLIENT(client));
    DesktopTimedCall lookup(deadlines, desktopDeadline(deadline, desktopZoneTime),
                            text(source ? e_source_get_uid(source) : nullptr), "zone lookup");
    ICalTimezone* found = nullptr;
    const bool got = e_cal_client_get_timezone_sync(client, tzid, &found, lookup.cancellable(), nullptr);
    lookup.cutShort();
    if (!got || !found) return nullptr;
    // The client keeps its zones for its own life.
    return static_cast<icaltimezone*>(i_cal_object_get_native(I_CAL_OBJECT(found)));
}

// Looks at the properties directly on each component, not at those of nested ones such as alarms.
// DTSTART and DTEND in Europe/Paris with an EXDATE in Europe/London give two names, Paris first.
std::vector<std::string> desktopNamedZones(const LibicalLocked& held, const std::vector<icalcomponent*>& components) {
    std::vector<std::string> named;
    for (icalcomponent* native : components)
        for (icalproperty* p = icalcomponent_get_first_property(native, ICAL_ANY_PROPERTY); p;
             p = icalcomponent_get_next_property(native, ICAL_ANY_PROPERTY)) {
            icalparameter* tzid = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER);
            const char* name = tzid ? icalparameter_get_tzid(tzid) : nullptr;
            // The service would look a name up as a path of its zone folder too.
            if (name && std::find(named.begin(), named.end(), name) == named.end() && libicalMayLookUpTzid(held, name))
                named.emplace_back(name);
        }
    return named;
}

// Works in three steps: collect the zone names under the libical lock, look them up without it,
// write the text under it again. The middle step may wait on the service, and desktopZone() takes
// the lock itself.
std::string desktopCalendarText(ECalClient* client, const std::vector<ICalComponent*>& components,
                                DesktopCallDeadlines& deadlines, DesktopClock::time_point deadline) {
    std::vector<icalcomponent*> natives;
    for (ICalComponent* component : components)
        natives.push_back(static_cast<icalcomponent*>(i_cal_object_get_native(I_CAL_OBJECT(component))));
    std::vector<std::string> named;
    {
        const LibicalLock guard;
        named = desktopNamedZones(guard, natives);
    }
    std::vector<icaltimezone*> found;
    // A zone that is not found is left out, and the items naming it are still written with their
    // TZID, so a reader of this text has to cope with a TZID that has no definition in it.
    for (const std::string& name : named)
        if (icaltimezone* z = desktopZone(client, name.c_str(), deadlines, deadline)) found.push_back(z);
    const LibicalLock guard;
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Perchlight//Desktop calendars//EN\r\n";
    const auto append = [&text](icalcomponent* block) {
        // The `_r` form returns memory that belongs to the caller, hence the free(). A null block,
        // as from a zone without a component, adds nothing.
        if (char* written = block ? icalcomponent_as_ical_string_r(block) : nullptr) {
            text += written;
            free(written);
        }
    };
    // Zones are written ahead of the items, so a definition comes before its first use.
    for (icaltimezone* z : found) append(icaltimezone_get_component(z));
    for (icalcomponent* native : natives) append(native);
    return text + "END:VCALENDAR\r\n";
}

}  // namespace perchlight
