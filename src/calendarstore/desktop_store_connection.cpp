#include "calendarstore/desktop_store_session.h"

#include "calendarstore/desktop_store_connection.h"
#include "calendarstore/desktop_series_guard.h"

#include <cmath>
#include <future>
#include <map>

#include "calendarstore/calendarstore_log.h"
#include "calendarstore/desktop_store_worker.h"
#include "calendarstore/todo_completion.h"
#include "core/uuid.h"

namespace perchlight {

namespace {

using Kind = DesktopStoreSession::Kind;

// Frees a GLib list of calendar components.
struct ComponentList {
    GSList* items = nullptr;
    ~ComponentList() { g_slist_free_full(items, g_object_unref); }
};

// How a refused write reads to the user.
ReminderError writeError(const GError* error, ReminderError otherwise) {
    if (g_error_matches(error, E_CLIENT_ERROR, E_CLIENT_ERROR_PERMISSION_DENIED) ||
        g_error_matches(error, E_CLIENT_ERROR, E_CLIENT_ERROR_NOT_SUPPORTED))
        return ReminderError::readOnly;
    if (g_error_matches(error, E_CAL_CLIENT_ERROR, E_CAL_CLIENT_ERROR_OBJECT_NOT_FOUND) ||
        g_error_matches(error, E_CAL_CLIENT_ERROR, E_CAL_CLIENT_ERROR_OBJECT_ID_ALREADY_EXISTS))
        return ReminderError::changed;
    return otherwise;
}

// The first component of a kind in a calendar's text, as the store takes it.
GRef<ICalComponent> componentOf(const std::string& text, ICalComponentKind kind) {
    GRef<ICalComponent> root(i_cal_component_new_from_string(text.c_str()));
    if (!root) return nullptr;
    if (i_cal_component_isa(root.get()) == kind) return root;
    return GRef<ICalComponent>(i_cal_component_get_first_component(root.get(), kind));
}

// Hands the store every zone a calendar's text defines, so the component's
// TZIDs resolve there as they did here.
void addZones(ECalClient* client, const std::string& text) {
    GRef<ICalComponent> root(i_cal_component_new_from_string(text.c_str()));
    if (!root) return;
    for (GRef<ICalComponent> block(i_cal_component_get_first_component(root.get(), I_CAL_VTIMEZONE_COMPONENT)); block;
         block.reset(i_cal_component_get_next_component(root.get(), I_CAL_VTIMEZONE_COMPONENT))) {
        GRef<ICalTimezone> zone(i_cal_timezone_new());
        if (i_cal_timezone_set_component(zone.get(), block.get()))
            e_cal_client_add_timezone_sync(client, zone.get(), nullptr, nullptr);
    }
}

// A series as written: its master and its moved occurrences by
// RECURRENCE-ID (in the store's own key form).
struct DesktopSeriesParts {
    GRef<ICalComponent> master;
    std::map<std::string, GRef<ICalComponent>> moved;
};

std::optional<DesktopSeriesParts> desktopSeriesParts(const std::string& text) {
    GRef<ICalComponent> root(i_cal_component_new_from_string(text.c_str()));
    if (!root) return std::nullopt;
    DesktopSeriesParts parts;
    if (i_cal_component_isa(root.get()) == I_CAL_VTODO_COMPONENT) {
        parts.master = std::move(root);
        return parts;
    }
    for (GRef<ICalComponent> todo(i_cal_component_get_first_component(root.get(), I_CAL_VTODO_COMPONENT)); todo;
         todo.reset(i_cal_component_get_next_component(root.get(), I_CAL_VTODO_COMPONENT))) {
        GRef<ICalComponent> own(i_cal_component_clone(todo.get()));
        GRef<ECalComponent> wrapped(e_cal_component_new_from_icalcomponent(i_cal_component_clone(todo.get())));
        if (!wrapped) return std::nullopt;
        if (!e_cal_component_is_instance(wrapped.get())) {
            if (!parts.master) parts.master = std::move(own);
            continue;
        }
        gchar* rid = e_cal_component_get_recurid_as_string(wrapped.get());
        if (rid) parts.moved[rid] = std::move(own);
        g_free(rid);
    }
    return parts;
}

}  // namespace

DesktopStoreConnection::DesktopStoreConnection() = default;

void DesktopStoreConnection::start() {
    if (!wanted_ || worker_) return;
    state_ = DesktopStoreState::connecting;
    worker_ = std::make_unique<DesktopStoreWorker>("app.perchlight.desktop-calendars");
    worker_->post([this] {
        session_ = std::make_unique<DesktopStoreSession>([this] { announce(); });
        state_ = session_->connect() ? DesktopStoreState::connected : DesktopStoreState::unavailable;
        announce();
    });
}

void DesktopStoreConnection::setWanted(bool wanted) {
    if (wanted == wanted_) return;
    wanted_ = wanted;
    if (wanted || !worker_) return;
    release();
    state_ = DesktopStoreState::idle;
    announce();
}

void DesktopStoreConnection::release() {
    if (!worker_) return;
    // The store's objects belong to the worker's context: let them go there.
    std::promise<void> released;
    worker_->post([this, &released] {
        session_.reset();
        failedSources_.clear();
        released.set_value();
    });
    released.get_future().wait();
    worker_.reset();
}

DesktopStoreConnection::~DesktopStoreConnection() {
    {
        std::lock_guard guard(listenersMutex_);
        listeners_.clear();
    }
    release();
}

void DesktopStoreConnection::post(std::function<void()> job) {
    start();
    if (worker_)
        worker_->post(std::move(job));
    else
        job();
}

int DesktopStoreConnection::addChangeListener(std::function<void()> listener) {
    std::lock_guard guard(listenersMutex_);
    const int id = nextListener_++;
    listeners_.emplace(id, std::move(listener));
    return id;
}

void DesktopStoreConnection::removeChangeListener(int id) {
    std::lock_guard guard(listenersMutex_);
    listeners_.erase(id);
}

void DesktopStoreConnection::announce() {
    std::lock_guard guard(listenersMutex_);
    for (auto& [id, listener] : listeners_) listener();
}

void DesktopStoreConnection::sourceFailed(const std::string& uid, const char* what, const char* message) {
    if (failedSources_.insert(uid).second)
        qCWarning(calendarStoreLog()) << "Desktop" << what << uid.c_str() << "left out:" << message;
    else
        qCDebug(calendarStoreLog()) << "Desktop" << what << uid.c_str() << "still left out:" << message;
}

void DesktopStoreConnection::sourceRead(const std::string& uid) { failedSources_.erase(uid); }

// The bus starts the store's services again on the next call, so a second
// attempt on fresh clients finds the new ones; a second loss is reported as
// the attempt's own failure.
template <typename Attempt>
auto DesktopStoreConnection::onFreshClientsIfLost(Attempt attempt) {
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

ReminderResult<ReminderSnapshot> DesktopStoreConnection::readReminders(const std::string& localZone,
                                                                       const ReminderCancellation& cancellation) {
    if (state_ != DesktopStoreState::connected) return ReminderError::accessDenied;
    return onFreshClientsIfLost([&](bool& lost) { return readRemindersOnce(localZone, cancellation, lost); });
}

ReminderResult<ReminderSnapshot> DesktopStoreConnection::readRemindersOnce(const std::string& localZone,
                                                                           const ReminderCancellation& cancellation,
                                                                           bool& lost) {
    ReminderSnapshot snapshot;
    for (DesktopSource& source : session_->sources(Kind::taskList)) {
        if (cancellation.isCancelled()) return ReminderError::cancelled;
        GError* error = nullptr;
        ECalClient* client = session_->client(Kind::taskList, source.uid, &error);
        if (!client) {
            lost = desktopServiceLost(error);
            if (!lost) sourceFailed(source.uid, "task list", error ? error->message : "no such source");
            g_clear_error(&error);
            if (lost) return ReminderError::unavailable;
            continue;  // a list the store cannot open is not offered
        }
        source.isWritable = !e_client_is_readonly(E_CLIENT(client));
        ComponentList todos;
        if (!e_cal_client_get_object_list_as_comps_sync(client, "#t", &todos.items, nullptr, &error)) {
            lost = desktopServiceLost(error);
            if (!lost) sourceFailed(source.uid, "task list", error ? error->message : "");
            g_clear_error(&error);
            if (lost) return ReminderError::unavailable;
            continue;
        }
        sourceRead(source.uid);
        snapshot.lists.push_back(desktopReminderList(source));
        for (GSList* at = todos.items; at; at = at->next) {
            auto* component = static_cast<ECalComponent*>(at->data);
            // A moved instance of a repeating to-do is not a reminder of its own.
            if (e_cal_component_is_instance(component)) continue;
            const std::string text = session_->calendarText(client, e_cal_component_get_icalcomponent(component));
            auto todo = desktopTodo(text, source.uid, localZone);
            if (todo && !todo->isCancelled) snapshot.items.push_back(std::move(todo->item));
        }
    }
    snapshot.defaultListID = session_->defaultTaskList();
    return snapshot;
}

ReminderOutcome DesktopStoreConnection::complete(const ReminderItem& expected, Date now, const std::string& localZone,
                                                 const ReminderCancellation& cancellation) {
    if (cancellation.isCancelled()) return ReminderFailure::of(ReminderError::cancelled);
    if (state_ != DesktopStoreState::connected) return ReminderFailure::of(ReminderError::accessDenied);
    return onFreshClientsIfLost(
        [&](bool& lost) { return completeOnce(expected, now, localZone, cancellation, lost); });
}

ReminderOutcome DesktopStoreConnection::completeOnce(const ReminderItem& expected, Date now,
                                                     const std::string& localZone,
                                                     const ReminderCancellation& cancellation, bool& lost) {
    const auto fail = [](ReminderError error) { return ReminderOutcome(ReminderFailure::of(error)); };
    const auto place = splitDesktopReminderID(expected.id);
    auto source = place ? session_->source(Kind::taskList, place->first) : std::nullopt;
    // A list that is gone took the reminder with it.
    if (!source) return fail(ReminderError::changed);
    GError* error = nullptr;
    ECalClient* client = session_->client(Kind::taskList, source->uid, &error);
    // The whole series: completion hands the occurrences another app moved
    // on with the rest of it.
    ComponentList parts;
    if (!client ||
        !e_cal_client_get_objects_for_uid_sync(client, place->second.c_str(), &parts.items, nullptr, &error)) {
        // Only the store saying the item is not there means it changed; the
        // store failing to answer is a failed save, retried once when its
        // service went away (nothing was written yet).
        const bool gone = client && g_error_matches(error, E_CAL_CLIENT_ERROR, E_CAL_CLIENT_ERROR_OBJECT_NOT_FOUND);
        lost = !gone && desktopServiceLost(error);
        if (!gone && !lost)
            qCWarning(calendarStoreLog()) << "Desktop reminder" << expected.id.c_str()
                                          << "could not be read to complete it:" << (error ? error->message : "");
        g_clear_error(&error);
        return fail(gone ? ReminderError::changed : ReminderError::saveFailed);
    }
    ICalComponent* master = nullptr;
    std::vector<ICalComponent*> series;
    std::map<std::string, std::string> movedBefore;  // RECURRENCE-ID -> the override as stored
    for (GSList* at = parts.items; at; at = at->next) {
        auto* part = static_cast<ECalComponent*>(at->data);
        ICalComponent* component = e_cal_component_get_icalcomponent(part);
        if (!e_cal_component_is_instance(part)) {
            if (master) continue;  // one master per UID; a second one is not ours to move
            master = component;
            series.insert(series.begin(), component);
            continue;
        }
        series.push_back(component);
        gchar* rid = e_cal_component_get_recurid_as_string(part);
        gchar* written = i_cal_component_as_ical_string(component);
        if (rid) movedBefore[rid] = written ? written : "";
        g_free(rid);
        g_free(written);
    }
    // Occurrences without their series are not shown as a reminder.
    if (!master) return fail(ReminderError::changed);
    source->isWritable = !e_client_is_readonly(E_CLIENT(client));
    const auto current = desktopTodo(session_->calendarText(client, master), source->uid, localZone);
    if (!current || current->isCancelled) return fail(ReminderError::changed);
    const auto check = ReminderCompletionCheck::shouldComplete(expected, current->item, desktopReminderList(*source));
    if (const auto* refused = std::get_if<ReminderError>(&check)) return fail(*refused);
    if (!std::get<bool>(check)) return std::nullopt;
    if (cancellation.isCancelled()) return fail(ReminderError::cancelled);

    // The same change as in a calendar folder: this to-do completed, and a
    // repeating one goes on as a new to-do at its next occurrence, taking
    // the later moved occurrences with it.
    const TodoCompletion completion =
        completedTodoTexts(session_->calendarText(client, series), now, Uuid::random().text());
    if (!completion.texts && completion.refusal == TodoCompletionRefusal::unknownRepeat) {
        qCWarning(calendarStoreLog()) << "Desktop reminder" << expected.id.c_str()
                                      << "not completed: its repeat rule cannot be continued";
        return fail(ReminderError::repeatUnsupported);
    }
    const auto& texts = completion.texts;
    const auto done = texts ? desktopSeriesParts(texts->completed) : std::nullopt;
    const auto next = texts && texts->next ? desktopSeriesParts(*texts->next) : std::nullopt;
    if (!done || !done->master || (texts->next && (!next || !next->master))) {
        qCWarning(calendarStoreLog()) << "Desktop reminder" << expected.id.c_str()
                                      << "not completed: its series cannot be edited safely";
        return fail(ReminderError::saveFailed);
    }

    // Nothing here is retried: a second attempt after a write that landed
    // unseen would make the series go on twice.
    std::optional<std::string> nextUID;
    if (next) {
        GSList* created = nullptr;
        GSList* copy = g_slist_append(nullptr, next->master.get());
        for (const auto& [rid, moved] : next->moved) copy = g_slist_append(copy, moved.get());
        const bool made =
            e_cal_client_create_objects_sync(client, copy, E_CAL_OPERATION_FLAG_NONE, &created, nullptr, &error);
        g_slist_free(copy);
        if (!made) {
            const ReminderError refused = writeError(error, ReminderError::saveFailed);
            qCWarning(calendarStoreLog()) << "Desktop reminder" << expected.id.c_str()
                                          << "could not go on to its next occurrence:" << (error ? error->message : "");
            g_clear_error(&error);
            return fail(refused);
        }
        nextUID = created && created->data ? static_cast<const char*>(created->data) : "";
        g_slist_free_full(created, g_free);
    }
    if (!e_cal_client_modify_object_sync(client, done->master.get(), E_CAL_OBJ_MOD_ALL, E_CAL_OPERATION_FLAG_NONE,
                                         nullptr, &error)) {
        const ReminderError refused = writeError(error, ReminderError::saveFailed);
        qCWarning(calendarStoreLog()) << "Desktop reminder" << expected.id.c_str()
                                      << "could not be saved:" << (error ? error->message : "");
        g_clear_error(&error);
        // The series must not go on twice.
        if (nextUID && !nextUID->empty())
            e_cal_client_remove_object_sync(client, nextUID->c_str(), nullptr, E_CAL_OBJ_MOD_ALL,
                                            E_CAL_OPERATION_FLAG_NONE, nullptr, nullptr);
        return fail(refused);
    }
    // The completed occurrence's own override, completed with it; then the
    // later ones leave the completed series, as they live on in the copy.
    // Only these occurrences are touched, never the master again
    // (a modified occurrence replaces itself alone).
    bool whole = true;
    const auto settle = [&](bool ok, const std::string& rid, const char* what) {
        if (ok) return;
        qCWarning(calendarStoreLog()) << "Desktop reminder" << expected.id.c_str() << "occurrence" << rid.c_str()
                                      << what << (error ? error->message : "");
        g_clear_error(&error);
        whole = false;
    };
    for (const auto& [rid, moved] : done->moved) {
        const auto before = movedBefore.find(rid);
        gchar* written = i_cal_component_as_ical_string(moved.get());
        const bool same = before != movedBefore.end() && written && before->second == written;
        g_free(written);
        if (same) continue;
        settle(e_cal_client_modify_object_sync(client, moved.get(), E_CAL_OBJ_MOD_THIS,
                                               E_CAL_OPERATION_FLAG_NONE, nullptr, &error),
               rid, "could not be completed:");
    }
    for (const auto& [rid, before] : movedBefore) {
        if (done->moved.count(rid)) continue;
        // A structured binding is named, not captured, for clang 14.
        const std::string& movedRid = rid;
        const auto remove = [&](ECalObjModType mod) {
            return e_cal_client_remove_object_sync(client, place->second.c_str(), movedRid.c_str(), mod,
                                                   E_CAL_OPERATION_FLAG_NONE, nullptr, &error);
        };
        // A store that cannot leave the master alone adds an exclusion to
        // the completed series instead, which shows the same.
        bool removed = remove(E_CAL_OBJ_MOD_ONLY_THIS);
        if (!removed && g_error_matches(error, E_CLIENT_ERROR, E_CLIENT_ERROR_NOT_SUPPORTED)) {
            g_clear_error(&error);
            removed = remove(E_CAL_OBJ_MOD_THIS);
        }
        settle(removed, rid, "could not leave the completed series:");
    }
    // The reminder is completed and its series goes on; what is left over
    // is said, not undone (undoing could lose the moved occurrences).
    if (!whole) return fail(ReminderError::saveFailed);
    return std::nullopt;
}

ReminderResult<ReminderItem> DesktopStoreConnection::create(const ReminderDraft& draft, const std::string& listID,
                                                            Date now, const std::string& localZone,
                                                            const ReminderCancellation& cancellation) {
    if (draft.title.empty()) return ReminderError::emptyTitle;
    if (cancellation.isCancelled()) return ReminderError::cancelled;
    if (state_ != DesktopStoreState::connected) return ReminderError::accessDenied;
    return onFreshClientsIfLost(
        [&](bool& lost) { return createOnce(draft, listID, now, localZone, cancellation, lost); });
}

ReminderResult<ReminderItem> DesktopStoreConnection::createOnce(const ReminderDraft& draft, const std::string& listID,
                                                                Date now, const std::string& localZone,
                                                                const ReminderCancellation& cancellation, bool& lost) {
    if (!session_->source(Kind::taskList, listID)) return ReminderError::listUnavailable;
    GError* error = nullptr;
    ECalClient* client = session_->client(Kind::taskList, listID, &error);
    if (!client) {
        // Retried once when the service went away: nothing was written yet.
        lost = desktopServiceLost(error);
        if (!lost) sourceFailed(listID, "task list", error ? error->message : "");
        g_clear_error(&error);
        return lost ? ReminderError::createFailed : ReminderError::listUnavailable;
    }
    if (e_client_is_readonly(E_CLIENT(client))) return ReminderError::readOnly;
    const std::string text = newTodoText(draft, Uuid::random().text(), now, localZone);
    GRef<ICalComponent> todo = componentOf(text, I_CAL_VTODO_COMPONENT);
    if (!todo) return ReminderError::createFailed;
    if (cancellation.isCancelled()) return ReminderError::cancelled;
    addZones(client, text);
    gchar* uid = nullptr;
    if (!e_cal_client_create_object_sync(client, todo.get(), E_CAL_OPERATION_FLAG_NONE, &uid, nullptr, &error)) {
        const ReminderError refused = writeError(error, ReminderError::createFailed);
        qCWarning(calendarStoreLog()) << "Desktop task list" << listID.c_str()
                                      << "did not take a new reminder:" << (error ? error->message : "");
        g_clear_error(&error);
        return refused == ReminderError::changed ? ReminderError::createFailed : refused;
    }
    ICalComponent* found = nullptr;
    const bool readBack = uid && e_cal_client_get_object_sync(client, uid, nullptr, &found, nullptr, &error);
    g_free(uid);
    g_clear_error(&error);
    if (!readBack) return ReminderError::createFailed;
    GRef<ICalComponent> stored(found);
    const auto created = desktopTodo(session_->calendarText(client, stored.get()), listID, localZone);
    if (!created) return ReminderError::createFailed;
    return created->item;
}

CalendarReading::FetchResult DesktopStoreConnection::readCalendars(const DateInterval& interval,
                                                                   const std::set<std::string>& calendarIDs,
                                                                   const std::string& localZone,
                                                                   const std::vector<std::string>& extraAddresses,
                                                                   const CancellationToken& cancellation) {
    if (state_ != DesktopStoreState::connected) return CalendarReadError::accessDenied;
    return onFreshClientsIfLost([&](bool& lost) {
        return readCalendarsOnce(interval, calendarIDs, localZone, extraAddresses, cancellation, lost);
    });
}

CalendarReading::FetchResult DesktopStoreConnection::readCalendarsOnce(const DateInterval& interval,
                                                                       const std::set<std::string>& calendarIDs,
                                                                       const std::string& localZone,
                                                                       const std::vector<std::string>& extraAddresses,
                                                                       const CancellationToken& cancellation,
                                                                       bool& lost) {
    CalendarSnapshot snapshot;
    std::vector<std::string> addresses = session_->userAddresses();
    addresses.insert(addresses.end(), extraAddresses.begin(), extraAddresses.end());
    const time_t start = static_cast<time_t>(interval.start.unixSeconds());
    const time_t end = static_cast<time_t>(std::ceil(interval.end.unixSeconds()));
    for (const DesktopSource& source : session_->sources(Kind::calendar)) {
        if (cancellation.isCancelled()) return CalendarReadError::unavailable;
        if (!calendarIDs.count(source.uid)) {
            snapshot.calendars.push_back(desktopCalendarSource(source));
            continue;
        }
        // A chosen calendar that cannot be read is left out, the rest shown;
        // its selection is kept for when it returns.
        GError* error = nullptr;
        ECalClient* client = session_->client(Kind::calendar, source.uid, &error);
        if (!client) {
            lost = desktopServiceLost(error);
            if (!lost) sourceFailed(source.uid, "calendar", error ? error->message : "no such source");
            g_clear_error(&error);
            if (lost) return CalendarReadError::unavailable;
            continue;
        }
        gchar* from = isodate_from_time_t(start);
        gchar* to = isodate_from_time_t(end);
        gchar* query = g_strdup_printf("(occur-in-time-range? (make-time \"%s\") (make-time \"%s\"))", from, to);
        g_free(from);
        g_free(to);
        ComponentList found;
        const bool listed = e_cal_client_get_object_list_as_comps_sync(client, query, &found.items, nullptr, &error);
        g_free(query);
        if (!listed) {
            lost = desktopServiceLost(error);
            if (!lost) sourceFailed(source.uid, "calendar", error ? error->message : "");
            g_clear_error(&error);
            if (lost) return CalendarReadError::unavailable;
            continue;
        }
        sourceRead(source.uid);
        snapshot.calendars.push_back(desktopCalendarSource(source));
        // One expansion per event: the master (or a lone moved occurrence)
        // stands for its uid, and the store puts its moved occurrences in place.
        std::map<std::string, ECalComponent*> series;
        for (GSList* at = found.items; at; at = at->next) {
            auto* component = static_cast<ECalComponent*>(at->data);
            const char* uid = e_cal_component_get_uid(component);
            if (!uid) continue;
            auto [place, added] = series.emplace(uid, component);
            if (!added && e_cal_component_is_instance(place->second) && !e_cal_component_is_instance(component))
                place->second = component;
        }
        struct Expansion {
            DesktopStoreConnection* self;
            ECalClient* client;
            const EventReading* reading;
            std::vector<CalendarEvent>* events;
            const CancellationToken* cancellation;
            std::size_t count = 0;
        };
        const EventReading reading{source.uid, interval, localZone, addresses, {}};
        std::vector<CalendarEvent> events;
        for (const auto& [uid, component] : series) {
            Expansion expansion{this, client, &reading, &events, &cancellation};
            const auto each = [](ICalComponent* instance, ICalTime* begin, ICalTime* finish, gpointer data,
                                 GCancellable*, GError**) -> gboolean {
                auto* e = static_cast<Expansion*>(data);
                DesktopInstance occurrence;
                occurrence.event = static_cast<icalcomponent*>(i_cal_object_get_native(I_CAL_OBJECT(instance)));
                occurrence.start = *static_cast<icaltimetype*>(i_cal_object_get_native(I_CAL_OBJECT(begin)));
                occurrence.end = *static_cast<icaltimetype*>(i_cal_object_get_native(I_CAL_OBJECT(finish)));
                const DesktopZoneLookup zones = [e](const char* tzid) { return e->self->session_->zone(e->client, tzid); };
                std::lock_guard guard(libicalLock());
                if (auto event = desktopEvent(occurrence, *e->reading, zones)) e->events->push_back(std::move(*event));
                return ++e->count < maxOccurrencesPerEvent && !e->cancellation->isCancelled();
            };
            // A series whose rule would not end, or end late, is expanded as guarded.
            GRef<ICalComponent> guarded(
                guardedDesktopSeries(e_cal_component_get_icalcomponent(component), start, end));
            e_cal_client_generate_instances_for_object_sync(client, guarded.get(), start, end, nullptr, each,
                                                            &expansion);
        }
        for (CalendarEvent& event : events) snapshot.events.push_back(std::move(event));
    }
    sortCalendarSources(snapshot.calendars);
    if (state_ != DesktopStoreState::connected) return CalendarReadError::accessDenied;
    return snapshot;
}

}  // namespace perchlight
