#include "calendarstore/desktop_store_session.h"

#include "calendarstore/desktop_store_connection.h"
#include "calendarstore/desktop_series_guard.h"

#include <cmath>
#include <map>

#include "calendarstore/calendarstore_log.h"
#include "calendarstore/desktop_call_deadlines.h"
#include "calendarstore/desktop_source_lanes.h"
#include "calendarstore/desktop_stepped_series.h"
#include "calendarstore/desktop_store_worker.h"
#include "calendarstore/series_next_uid.h"
#include "calendarstore/todo_completion.h"
#include "core/uuid.h"

namespace perchlight {

namespace {

using Kind = DesktopStoreSession::Kind;

// Refused for want of the store, in the words of the settings that connect it.
ReminderFailure desktopAccessDenied() {
    return {ReminderError::accessDenied, reminderErrorDescription(ReminderError::accessDenied, true)};
}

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
// TZIDs resolve there as they did here. Each call waits until `deadline` at
// most (quitting cuts it short); a zone the store does not take is logged,
// and the to-do is written all the same (its times then read in the
// store's own zone of that TZID, or as floating ones).
void addZones(ECalClient* client, const std::string& text, DesktopCallDeadlines& deadlines,
              DesktopClock::time_point deadline, const std::string& listID) {
    GRef<ICalComponent> root(i_cal_component_new_from_string(text.c_str()));
    if (!root) return;
    for (GRef<ICalComponent> block(i_cal_component_get_first_component(root.get(), I_CAL_VTIMEZONE_COMPONENT)); block;
         block.reset(i_cal_component_get_next_component(root.get(), I_CAL_VTIMEZONE_COMPONENT))) {
        GRef<ICalTimezone> zone(i_cal_timezone_new());
        if (!i_cal_timezone_set_component(zone.get(), block.get())) continue;
        GError* error = nullptr;
        DesktopTimedCall call(deadlines, desktopDeadline(deadline, desktopZoneTime), listID, "adding a time zone");
        if (!e_cal_client_add_timezone_sync(client, zone.get(), call.cancellable(), &error) && !call.cutShort()) {
            const char* tzid = i_cal_timezone_get_tzid(zone.get());
            qCWarning(calendarStoreLog()) << "Desktop task list" << listID.c_str() << "did not take the time zone"
                                          << (tzid ? tzid : "") << ":" << (error ? error->message : "");
        }
        g_clear_error(&error);
    }
}

// Takes away the copy a completion made when the original could not be
// saved after it, so the series does not go on twice. When the service went
// away meanwhile, on a fresh client: the old one talks to nothing. What is
// left is logged: completing the reminder again replaces that copy (same
// UID), and a read shows the original alone until then.
void takeBackCopy(ECalClient* client, DesktopStoreSession& session, DesktopCallDeadlines& deadlines,
                  const std::string& listID, const std::string& copyUID, const std::string& reminderID) {
    const auto remove = [&](ECalClient* on, GError** error) {
        return e_cal_client_remove_object_sync(on, copyUID.c_str(), nullptr, E_CAL_OBJ_MOD_ALL,
                                               E_CAL_OPERATION_FLAG_NONE, nullptr, error);
    };
    GError* error = nullptr;
    bool removed = remove(client, &error);
    if (!removed && desktopServiceLost(error)) {
        g_clear_error(&error);
        session.forgetClients();
        GRef<ECalClient> fresh =
            session.client(Kind::taskList, listID, deadlines, DesktopClock::now() + desktopOpenTime, &error);
        removed = fresh && remove(fresh.get(), &error);
    }
    if (removed) {
        qCInfo(calendarStoreLog()) << "Desktop reminder" << reminderID.c_str() << "took back its next copy"
                                   << copyUID.c_str();
    } else {
        qCWarning(calendarStoreLog()) << "Desktop reminder" << reminderID.c_str() << "left its next copy"
                                      << copyUID.c_str() << "in place:" << (error ? error->message : "no answer")
                                      << "- completing it again replaces that copy";
    }
    g_clear_error(&error);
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

void DesktopStoreListeners::announce() {
    std::lock_guard guard(mutex);
    for (auto& [id, listener] : listeners) listener();
}

DesktopStoreCalls::DesktopStoreCalls(std::shared_ptr<DesktopStoreListeners> listeners)
    : listeners_(std::move(listeners)),
      deadlines_(std::make_shared<DesktopCallDeadlines>()),
      lanes_(std::make_shared<DesktopSourceLanes>()) {}

DesktopStoreCalls::~DesktopStoreCalls() = default;

void DesktopStoreCalls::connect(void* context) {
    auto session = std::make_shared<DesktopStoreSession>([listeners = listeners_] { listeners->announce(); },
                                                         static_cast<GMainContext*>(context));
    const bool connected = session->connect(*deadlines_);
    {
        std::lock_guard guard(attemptMutex_);
        session_ = std::move(session);
        state_ = connected ? DesktopStoreState::connected : DesktopStoreState::unavailable;
    }
    attempted_.notify_all();
    announce();
}

void DesktopStoreCalls::awaitAttempt() {
    std::unique_lock lock(attemptMutex_);
    attempted_.wait(lock, [this] { return quitting_ || state_ != DesktopStoreState::connecting; });
}

void DesktopStoreCalls::quit() {
    {
        std::lock_guard guard(attemptMutex_);
        quitting_ = true;
    }
    attempted_.notify_all();
    deadlines_->quit();
    lanes_->quit();
}

void DesktopStoreCalls::sourceFailed(const std::string& uid, const char* what, const std::string& message) {
    std::lock_guard guard(failedMutex_);
    if (failedSources_.insert(uid).second)
        qCWarning(calendarStoreLog()) << "Desktop" << what << uid.c_str() << "left out:" << message.c_str();
    else qCDebug(calendarStoreLog()) << "Desktop" << what << uid.c_str() << "still left out:" << message.c_str();
}

void DesktopStoreCalls::sourceRead(const std::string& uid) {
    std::lock_guard guard(failedMutex_);
    failedSources_.erase(uid);
}

// The bus starts the store's services again on the next call, so a second
// attempt on fresh clients finds the new ones; a second loss is reported as
// the attempt's own failure.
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

bool DesktopStoreCalls::onLane(const std::string& uid, std::function<void()> write) {
    const auto ticket = lanes_->start(uid, std::move(write));
    if (!ticket) return false;
    std::vector<bool> ended;
    // A write is never cut short. Quitting waits for it as long as the
    // queue is given to end, then leaves the queue behind still waiting.
    lanes_->wait({ticket}, DesktopClock::now() + std::chrono::hours(24), ended, false);
    return ended.front();
}

namespace {

// What one source's read hands back from its lane.
struct DesktopLaneRead {
    DesktopSource source;
    bool failed = false;
    bool lost = false;
    bool cutShort = false;
    std::string message;
    std::vector<ReminderItem> items;
    std::vector<CalendarEvent> events;

    // Records why a call failed; true when it did.
    bool failedWith(GError* error, DesktopTimedCall& call, const char* otherwise) {
        cutShort = call.cutShort();
        lost = !cutShort && desktopServiceLost(error);
        failed = true;
        message = cutShort ? "the calendar service did not answer in time" : error ? error->message : otherwise;
        return true;
    }
};

// The source's client, opened on its lane when it is not open yet.
GRef<ECalClient> desktopLaneClient(DesktopStoreSession& session, DesktopKind kind, DesktopLaneRead& read,
                                   DesktopCallDeadlines& deadlines, DesktopClock::time_point deadline) {
    GError* error = nullptr;
    GRef<ECalClient> client = session.client(kind, read.source.uid, deadlines, deadline, &error);
    if (client) return client;
    // Without an error the registry has no such source; an open that fails says why.
    read.failed = true;
    read.cutShort = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    read.lost = !read.cutShort && desktopServiceLost(error);
    read.message = !error          ? "no such source"
                   : read.cutShort ? "the calendar service did not answer in time"
                                   : error->message;
    g_clear_error(&error);
    return nullptr;
}

// One task list's to-dos, on its lane.
void desktopReadTaskList(DesktopStoreSession& session, DesktopLaneRead& read, DesktopCallDeadlines& deadlines,
                         DesktopClock::time_point deadline, const std::string& localZone,
                         const ReminderCancellation& cancellation) {
    GRef<ECalClient> held = desktopLaneClient(session, DesktopKind::taskList, read, deadlines, deadline);
    ECalClient* client = held.get();
    if (!client) return;
    read.source.isWritable = !e_client_is_readonly(E_CLIENT(client));
    ComponentList todos;
    GError* error = nullptr;
    DesktopTimedCall list(deadlines, desktopDeadline(deadline, desktopQueryTime), read.source.uid, "to-do list");
    if (!e_cal_client_get_object_list_as_comps_sync(client, "#t", &todos.items, list.cancellable(), &error)) {
        read.failedWith(error, list, "");
        g_clear_error(&error);
        return;
    }
    for (GSList* at = todos.items; at; at = at->next) {
        if (cancellation.isCancelled()) return;
        auto* component = static_cast<ECalComponent*>(at->data);
        // A moved instance of a repeating to-do is not a reminder of its own.
        if (e_cal_component_is_instance(component)) continue;
        const std::string text =
            desktopCalendarText(client, {e_cal_component_get_icalcomponent(component)}, deadlines, deadline);
        auto todo = desktopTodo(text, read.source.uid, localZone);
        if (todo && !todo->isCancelled) read.items.push_back(std::move(todo->item));
    }
}

// The TZIDs that a list of calendar components name, each once.
std::vector<std::string> desktopListedZones(GSList* components) {
    std::vector<icalcomponent*> natives;
    for (GSList* at = components; at; at = at->next)
        natives.push_back(static_cast<icalcomponent*>(i_cal_object_get_native(
            I_CAL_OBJECT(e_cal_component_get_icalcomponent(static_cast<ECalComponent*>(at->data))))));
    const LibicalLock guard;
    return desktopNamedZones(guard, natives);
}

// One series' expansion into a calendar's events.
struct DesktopExpansion {
    const std::map<std::string, icaltimezone*>* zones;
    const EventReading* reading;
    std::vector<CalendarEvent>* events;
    const CancellationToken* cancellation;
    GCancellable* cut;
    std::size_t count = 0;
    std::set<std::string> seen;  // the series' occurrences by id

    DesktopZoneLookup lookup() const {
        return [zones = zones](const char* tzid) -> icaltimezone* {
            const auto known = tzid ? zones->find(tzid) : zones->end();
            return known == zones->end() ? nullptr : known->second;
        };
    }
    // Keeps an occurrence once; false when the series has handed on enough.
    bool keep(const LibicalLocked& held, const DesktopInstance& occurrence, bool inWindowOnly) {
        auto event = desktopEvent(held, occurrence, *reading, lookup());
        if (!event) return true;
        if (inWindowOnly && !eventOccurrenceMeets(event->start, event->end, reading->interval)) return true;
        if (seen.insert(event->id).second) events->push_back(std::move(*event));
        return ++count < maxOccurrencesPerEvent && !cancellation->isCancelled() && !g_cancellable_is_cancelled(cut);
    }
};

// A series the app stepped itself, expanded here rather than by libecal (see
// desktop_stepped_series.h), with its moved occurrences wherever they went.
// False when the store did not answer in time.
bool desktopExpandStepped(ECalClient* client, const std::string& uid, ICalComponent* stepped,
                          DesktopExpansion& expansion, std::map<std::string, icaltimezone*>& zones,
                          DesktopCallDeadlines& deadlines, DesktopClock::time_point deadline) {
    ComponentList parts;
    GError* error = nullptr;
    DesktopTimedCall whole(deadlines, desktopDeadline(deadline, desktopQueryTime), expansion.reading->calendarID,
                           "moved occurrences");
    if (!e_cal_client_get_objects_for_uid_sync(client, uid.c_str(), &parts.items, whole.cancellable(), &error)) {
        const bool cut = whole.cutShort();
        if (!cut)
            qCDebug(calendarStoreLog()) << "Desktop series" << uid.c_str()
                                        << "read without its moved occurrences:" << (error ? error->message : "");
        g_clear_error(&error);
        if (cut) return false;
    }
    // Their zones first: no lookup waits on the service under the libical lock.
    for (const std::string& name : desktopListedZones(parts.items))
        if (!zones.count(name)) zones[name] = desktopZone(client, name.c_str(), deadlines, deadline);
    std::vector<icalcomponent*> moved;
    for (GSList* at = parts.items; at; at = at->next) {
        auto* part = static_cast<ECalComponent*>(at->data);
        if (e_cal_component_is_instance(part))
            moved.push_back(static_cast<icalcomponent*>(
                i_cal_object_get_native(I_CAL_OBJECT(e_cal_component_get_icalcomponent(part)))));
    }
    const LibicalLock guard;
    const auto instances = desktopSteppedInstances(
        guard, static_cast<icalcomponent*>(i_cal_object_get_native(I_CAL_OBJECT(stepped))), moved, expansion.lookup());
    for (const DesktopInstance& occurrence : instances)
        if (!expansion.keep(guard, occurrence, true)) break;
    return true;
}

// One calendar's occurrences in the window, on its lane.
void desktopReadCalendar(DesktopStoreSession& session, DesktopLaneRead& read, DesktopCallDeadlines& deadlines,
                         DesktopClock::time_point deadline, const DateInterval& interval, const std::string& localZone,
                         const std::vector<std::string>& addresses, const CancellationToken& cancellation) {
    GRef<ECalClient> held = desktopLaneClient(session, DesktopKind::calendar, read, deadlines, deadline);
    ECalClient* client = held.get();
    if (!client) return;
    read.source.isWritable = !e_client_is_readonly(E_CLIENT(client));
    const time_t start = static_cast<time_t>(interval.start.unixSeconds());
    const time_t end = static_cast<time_t>(std::ceil(interval.end.unixSeconds()));
    gchar* from = isodate_from_time_t(start);
    gchar* to = isodate_from_time_t(end);
    gchar* query = g_strdup_printf("(occur-in-time-range? (make-time \"%s\") (make-time \"%s\"))", from, to);
    g_free(from);
    g_free(to);
    ComponentList found;
    GError* error = nullptr;
    DesktopTimedCall list(deadlines, desktopDeadline(deadline, desktopQueryTime), read.source.uid, "event query");
    const bool listed =
        e_cal_client_get_object_list_as_comps_sync(client, query, &found.items, list.cancellable(), &error);
    g_free(query);
    if (!listed) {
        read.failedWith(error, list, "");
        g_clear_error(&error);
        return;
    }
    // The zones are asked for first, so that no lookup waits on the service
    // while the libical lock is held (each occurrence is converted under it).
    std::map<std::string, icaltimezone*> zones;
    for (const std::string& name : desktopListedZones(found.items))
        zones[name] = desktopZone(client, name.c_str(), deadlines, deadline);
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
    const EventReading reading{read.source.uid, interval, localZone, addresses, {}};
    DesktopTimedCall expand(deadlines, desktopDeadline(deadline, desktopQueryTime), read.source.uid,
                            "occurrence expansion");
    for (const auto& [uid, component] : series) {
        if (cancellation.isCancelled()) return;
        DesktopExpansion expansion{&zones, &reading, &read.events, &cancellation, expand.cancellable()};
        const auto each = [](ICalComponent* instance, ICalTime* begin, ICalTime* finish, gpointer data, GCancellable*,
                             GError**) -> gboolean {
            auto* e = static_cast<DesktopExpansion*>(data);
            DesktopInstance occurrence;
            occurrence.event = static_cast<icalcomponent*>(i_cal_object_get_native(I_CAL_OBJECT(instance)));
            occurrence.start = *static_cast<icaltimetype*>(i_cal_object_get_native(I_CAL_OBJECT(begin)));
            occurrence.end = *static_cast<icaltimetype*>(i_cal_object_get_native(I_CAL_OBJECT(finish)));
            const LibicalLock guard;
            return e->keep(guard, occurrence, false);
        };
        // A series whose rule would not end, or end late, is expanded as guarded.
        ICalComponent* series = e_cal_component_get_icalcomponent(component);
        GRef<ICalComponent> guarded(guardedDesktopSeries(series, start, end));
        bool stepped = false;
        {
            const LibicalLock guard;
            stepped = desktopSeriesWasStepped(
                static_cast<icalcomponent*>(i_cal_object_get_native(I_CAL_OBJECT(series))),
                static_cast<icalcomponent*>(i_cal_object_get_native(I_CAL_OBJECT(guarded.get()))));
        }
        if (stepped) {
            if (!desktopExpandStepped(client, uid, guarded.get(), expansion, zones, deadlines, deadline)) {
                read.failed = read.cutShort = true;
                read.message = "the calendar service did not answer in time";
                read.events.clear();
                return;
            }
            continue;
        }
        std::vector<GRef<ICalComponent>> parts;
        for (ICalComponent* part : desktopSeriesPieces(guarded.get(), desktopRdatesPerPiece)) parts.emplace_back(part);
        for (const GRef<ICalComponent>& part : parts) {
            if (expansion.count >= maxOccurrencesPerEvent || g_cancellable_is_cancelled(expand.cancellable())) break;
            e_cal_client_generate_instances_for_object_sync(client, part.get(), start, end, expand.cancellable(), each,
                                                            &expansion);
        }
        if (expand.cutShort()) {
            read.failed = read.cutShort = true;
            read.message = "the calendar service did not answer in time";
            read.events.clear();
            return;
        }
    }
}

}  // namespace

ReminderResult<ReminderSnapshot> DesktopStoreCalls::readReminders(const std::string& localZone,
                                                                  const ReminderCancellation& cancellation) {
    if (state_ != DesktopStoreState::connected) return desktopAccessDenied();
    auto read = onFreshClientsIfLost([&](bool& lost) { return readRemindersOnce(localZone, cancellation, lost); });
    if (!read.ok()) return read;
    // A completion cut off midway shows its series once (series_next_uid.h).
    ReminderSnapshot snapshot = read.value();
    std::vector<std::string> uids;
    for (const ReminderItem& item : snapshot.items) {
        const auto place = splitDesktopReminderID(item.id);
        uids.push_back(place ? place->second : std::string());
    }
    dropInterruptedSeriesCopies(snapshot.items, uids);
    return snapshot;
}

ReminderResult<ReminderSnapshot> DesktopStoreCalls::readRemindersOnce(const std::string& localZone,
                                                                      const ReminderCancellation& cancellation,
                                                                      bool& lost) {
    const DesktopClock::time_point deadline = DesktopClock::now() + desktopSourceReadTime;
    std::vector<std::shared_ptr<DesktopLaneRead>> reads;
    std::vector<std::shared_ptr<DesktopSourceLanes::Ticket>> tickets;
    bool timedOut = false;
    for (DesktopSource& source : session_->sources(Kind::taskList)) {
        auto read = std::make_shared<DesktopLaneRead>();
        read->source = std::move(source);
        auto ticket =
            lanes_->start(read->source.uid, [self = shared_from_this(), read, deadline, localZone, cancellation] {
                desktopReadTaskList(*self->session_, *read, *self->deadlines_, deadline, localZone, cancellation);
            });
        if (!ticket) {
            // Its last call is still inside the library: waiting would stack another behind it.
            qCWarning(calendarStoreLog())
                << "Desktop task list" << read->source.uid.c_str() << "is still busy with an earlier call";
            timedOut = true;
        }
        reads.push_back(std::move(read));
        tickets.push_back(std::move(ticket));
    }
    std::vector<bool> ended;
    lanes_->wait(tickets, deadline + std::chrono::milliseconds(500), ended);
    if (cancellation.isCancelled()) return ReminderError::cancelled;
    ReminderSnapshot snapshot;
    for (std::size_t i = 0; i < reads.size(); ++i) {
        if (!tickets[i]) continue;
        const DesktopLaneRead& read = *reads[i];
        if (!ended[i] || read.cutShort) {
            if (!ended[i])
                qCWarning(calendarStoreLog())
                    << "Desktop task list" << read.source.uid.c_str() << "did not answer within"
                    << std::chrono::duration<double>(desktopSourceReadTime).count() << "s";
            timedOut = true;
            continue;
        }
        if (read.lost) {
            lost = true;
            return ReminderError::unavailable;
        }
        if (read.failed) {
            // A list the store cannot open is not offered.
            sourceFailed(read.source.uid, "task list", read.message);
            continue;
        }
        sourceRead(read.source.uid);
        snapshot.lists.push_back(desktopReminderList(read.source));
        snapshot.items.insert(snapshot.items.end(), read.items.begin(), read.items.end());
    }
    // A list merely left out would move the card's selection: one that is
    // slow keeps the card as it is until it answers.
    if (timedOut) return ReminderError::timedOut;
    snapshot.defaultListID = session_->defaultTaskList();
    return snapshot;
}

ReminderOutcome DesktopStoreCalls::complete(const ReminderItem& expected, Date now, const std::string& localZone,
                                            const ReminderCancellation& cancellation) {
    if (cancellation.isCancelled()) return ReminderFailure::of(ReminderError::cancelled);
    if (state_ != DesktopStoreState::connected) return desktopAccessDenied();
    const auto place = splitDesktopReminderID(expected.id);
    const std::string list = place ? place->first : std::string();
    return onFreshClientsIfLost([&](bool& lost) -> ReminderOutcome {
        auto result =
            std::make_shared<std::pair<ReminderOutcome, bool>>(ReminderFailure::of(ReminderError::saveFailed), false);
        const bool ran = onLane(list, [self = shared_from_this(), result, expected, now, localZone, cancellation] {
            result->first = self->completeOnce(expected, now, localZone, cancellation, result->second);
        });
        if (!ran) {
            qCWarning(calendarStoreLog()) << "Desktop reminder" << expected.id.c_str()
                                          << "not completed: its list is still busy with an earlier call";
            return ReminderFailure::of(ReminderError::saveFailed);
        }
        lost = result->second;
        return result->first;
    });
}

ReminderOutcome DesktopStoreCalls::completeOnce(const ReminderItem& expected, Date now, const std::string& localZone,
                                                const ReminderCancellation& cancellation, bool& lost) {
    const auto fail = [](ReminderError error) { return ReminderOutcome(ReminderFailure::of(error)); };
    const DesktopClock::time_point deadline = DesktopClock::now() + desktopSourceReadTime;
    const auto place = splitDesktopReminderID(expected.id);
    auto source = place ? session_->source(Kind::taskList, place->first) : std::nullopt;
    // A list that is gone took the reminder with it.
    if (!source) return fail(ReminderError::changed);
    GError* error = nullptr;
    GRef<ECalClient> held = session_->client(Kind::taskList, source->uid, *deadlines_, deadline, &error);
    ECalClient* client = held.get();
    // The whole series: completion hands the occurrences another app moved
    // on with the rest of it.
    ComponentList parts;
    DesktopTimedCall readSeries(*deadlines_, desktopDeadline(deadline, desktopQueryTime), source->uid,
                                "reading a reminder to complete it");
    if (!client || !e_cal_client_get_objects_for_uid_sync(client, place->second.c_str(), &parts.items,
                                                          readSeries.cancellable(), &error)) {
        readSeries.cutShort();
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
    const auto current =
        desktopTodo(desktopCalendarText(client, {master}, *deadlines_, deadline), source->uid, localZone);
    if (!current || current->isCancelled) return fail(ReminderError::changed);
    const auto check = ReminderCompletionCheck::shouldComplete(expected, current->item, desktopReminderList(*source));
    if (const auto* refused = std::get_if<ReminderError>(&check)) return fail(*refused);
    if (!std::get<bool>(check)) return std::nullopt;
    // The last moment to give up: once the first write is sent, the rest follow.
    if (cancellation.isCancelled() || deadlines_->quitting()) return fail(ReminderError::cancelled);

    // The same change as in a calendar folder: this to-do completed, and a
    // repeating one goes on as a new to-do at its next occurrence, taking
    // the later moved occurrences with it.
    // The copy's UID comes from the series and the occurrence completed: a
    // retry after a completion cut off midway finds the copy it made.
    const std::string copyUID =
        seriesNextUID(current->uid, current->item.due ? std::optional(current->item.due->date) : std::nullopt);
    const TodoCompletion completion =
        completedTodoTexts(desktopCalendarText(client, series, *deadlines_, deadline), now, copyUID);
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
    // unseen would make the series go on twice. A copy under the same UID
    // is this completion's own, left by an attempt cut off (or reported as
    // failed) after it was made: it is replaced, so the series goes on once.
    std::optional<std::string> nextUID;
    if (next) {
        GSList* created = nullptr;
        GSList* copy = g_slist_append(nullptr, next->master.get());
        for (const auto& [rid, moved] : next->moved) copy = g_slist_append(copy, moved.get());
        bool made =
            e_cal_client_create_objects_sync(client, copy, E_CAL_OPERATION_FLAG_NONE, &created, nullptr, &error);
        if (!made && g_error_matches(error, E_CAL_CLIENT_ERROR, E_CAL_CLIENT_ERROR_OBJECT_ID_ALREADY_EXISTS)) {
            g_clear_error(&error);
            qCInfo(calendarStoreLog()) << "Desktop reminder" << expected.id.c_str()
                                       << "finds the next copy an earlier attempt made; it is replaced";
            made = e_cal_client_remove_object_sync(client, copyUID.c_str(), nullptr, E_CAL_OBJ_MOD_ALL,
                                                   E_CAL_OPERATION_FLAG_NONE, nullptr, &error) &&
                   e_cal_client_create_objects_sync(client, copy, E_CAL_OPERATION_FLAG_NONE, &created, nullptr, &error);
        }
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
        // The series must not go on twice: the copy goes again.
        if (nextUID && !nextUID->empty())
            takeBackCopy(client, *session_, *deadlines_, source->uid, *nextUID, expected.id);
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
        settle(e_cal_client_modify_object_sync(client, moved.get(), E_CAL_OBJ_MOD_THIS, E_CAL_OPERATION_FLAG_NONE,
                                               nullptr, &error),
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

ReminderResult<ReminderItem> DesktopStoreCalls::create(const ReminderDraft& draft, const std::string& listID, Date now,
                                                       const std::string& localZone,
                                                       const ReminderCancellation& cancellation) {
    if (draft.title.empty()) return ReminderError::emptyTitle;
    if (cancellation.isCancelled()) return ReminderError::cancelled;
    if (state_ != DesktopStoreState::connected) return desktopAccessDenied();
    return onFreshClientsIfLost([&](bool& lost) -> ReminderResult<ReminderItem> {
        auto result =
            std::make_shared<std::pair<ReminderResult<ReminderItem>, bool>>(ReminderError::createFailed, false);
        const bool ran =
            onLane(listID, [self = shared_from_this(), result, draft, listID, now, localZone, cancellation] {
                result->first = self->createOnce(draft, listID, now, localZone, cancellation, result->second);
            });
        if (!ran) {
            qCWarning(calendarStoreLog()) << "Desktop task list" << listID.c_str()
                                          << "took no new reminder: it is still busy with an earlier call";
            return ReminderError::createFailed;
        }
        lost = result->second;
        return result->first;
    });
}

ReminderResult<ReminderItem> DesktopStoreCalls::createOnce(const ReminderDraft& draft, const std::string& listID,
                                                           Date now, const std::string& localZone,
                                                           const ReminderCancellation& cancellation, bool& lost) {
    if (!session_->source(Kind::taskList, listID)) return ReminderError::listUnavailable;
    const DesktopClock::time_point deadline = DesktopClock::now() + desktopSourceReadTime;
    GError* error = nullptr;
    GRef<ECalClient> held = session_->client(Kind::taskList, listID, *deadlines_, deadline, &error);
    ECalClient* client = held.get();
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
    // The last moment to give up: once the zones are sent, the to-do follows.
    if (cancellation.isCancelled() || deadlines_->quitting()) return ReminderError::cancelled;
    addZones(client, text, *deadlines_, deadline, listID);
    gchar* uid = nullptr;
    if (!e_cal_client_create_object_sync(client, todo.get(), E_CAL_OPERATION_FLAG_NONE, &uid, nullptr, &error)) {
        const ReminderError refused = writeError(error, ReminderError::createFailed);
        qCWarning(calendarStoreLog()) << "Desktop task list" << listID.c_str()
                                      << "did not take a new reminder:" << (error ? error->message : "");
        g_clear_error(&error);
        return refused == ReminderError::changed ? ReminderError::createFailed : refused;
    }
    ICalComponent* found = nullptr;
    DesktopTimedCall readBackCall(*deadlines_, desktopDeadline(deadline, desktopQueryTime), listID,
                                  "reading a new reminder back");
    const bool readBack =
        uid && e_cal_client_get_object_sync(client, uid, nullptr, &found, readBackCall.cancellable(), &error);
    readBackCall.cutShort();
    g_free(uid);
    g_clear_error(&error);
    if (!readBack) return ReminderError::createFailed;
    GRef<ICalComponent> stored(found);
    const auto created =
        desktopTodo(desktopCalendarText(client, {stored.get()}, *deadlines_, deadline), listID, localZone);
    if (!created) return ReminderError::createFailed;
    return created->item;
}

CalendarReading::FetchResult DesktopStoreCalls::readCalendars(const DateInterval& interval,
                                                              const std::set<std::string>& calendarIDs,
                                                              const std::string& localZone,
                                                              const std::vector<std::string>& extraAddresses,
                                                              const CancellationToken& cancellation) {
    if (state_ != DesktopStoreState::connected) return CalendarReadError::accessDenied;
    return onFreshClientsIfLost([&](bool& lost) {
        return readCalendarsOnce(interval, calendarIDs, localZone, extraAddresses, cancellation, lost);
    });
}

CalendarReading::FetchResult DesktopStoreCalls::readCalendarsOnce(const DateInterval& interval,
                                                                  const std::set<std::string>& calendarIDs,
                                                                  const std::string& localZone,
                                                                  const std::vector<std::string>& extraAddresses,
                                                                  const CancellationToken& cancellation, bool& lost) {
    CalendarSnapshot snapshot;
    std::vector<std::string> addresses = session_->userAddresses();
    addresses.insert(addresses.end(), extraAddresses.begin(), extraAddresses.end());
    const DesktopClock::time_point deadline = DesktopClock::now() + desktopSourceReadTime;
    std::vector<std::shared_ptr<DesktopLaneRead>> reads;
    std::vector<std::shared_ptr<DesktopSourceLanes::Ticket>> tickets;
    for (DesktopSource& source : session_->sources(Kind::calendar)) {
        if (!calendarIDs.count(source.uid)) {
            snapshot.calendars.push_back(desktopCalendarSource(source));
            continue;
        }
        auto read = std::make_shared<DesktopLaneRead>();
        read->source = std::move(source);
        auto ticket = lanes_->start(read->source.uid, [self = shared_from_this(), read, deadline, interval, localZone,
                                                       addresses, cancellation] {
            desktopReadCalendar(*self->session_, *read, *self->deadlines_, deadline, interval, localZone, addresses,
                                cancellation);
        });
        // A chosen calendar that cannot be read is left out, the rest shown;
        // its selection is kept for when it returns, and it is tried again
        // at the next read.
        if (!ticket) sourceFailed(read->source.uid, "calendar", "still busy with an earlier call");
        reads.push_back(std::move(read));
        tickets.push_back(std::move(ticket));
    }
    std::vector<bool> ended;
    lanes_->wait(tickets, deadline + std::chrono::milliseconds(500), ended);
    if (cancellation.isCancelled()) return CalendarReadError::unavailable;
    for (std::size_t i = 0; i < reads.size(); ++i) {
        if (!tickets[i]) continue;
        const DesktopLaneRead& read = *reads[i];
        if (!ended[i]) {
            sourceFailed(read.source.uid, "calendar", "did not answer in time");
            continue;
        }
        if (read.lost) {
            lost = true;
            return CalendarReadError::unavailable;
        }
        if (read.failed) {
            sourceFailed(read.source.uid, "calendar", read.message);
            continue;
        }
        sourceRead(read.source.uid);
        snapshot.calendars.push_back(desktopCalendarSource(read.source));
        for (const CalendarEvent& event : read.events) snapshot.events.push_back(event);
    }
    sortCalendarSources(snapshot.calendars);
    if (state_ != DesktopStoreState::connected) return CalendarReadError::accessDenied;
    return snapshot;
}

DesktopStoreConnection::DesktopStoreConnection()
    : listeners_(std::make_shared<DesktopStoreListeners>()),
      idleCalls_(std::make_shared<DesktopStoreCalls>(listeners_)) {
    idleCalls_->state_ = DesktopStoreState::idle;
}

DesktopStoreConnection::~DesktopStoreConnection() {
    {
        std::lock_guard guard(listeners_->mutex);
        listeners_->listeners.clear();
    }
    release();
}

DesktopStoreState DesktopStoreConnection::state() const { return calls_ ? calls_->state() : DesktopStoreState::idle; }

void DesktopStoreConnection::start() {
    if (!wanted_ || calls_) return;
    calls_ = std::make_shared<DesktopStoreCalls>(listeners_);
    loop_ = std::make_unique<DesktopStoreWorker>("app.perchlight.desktop-calendars");
    reminders_ = std::make_unique<DesktopStoreWorker>("app.perchlight.reminders");
    calendar_ = std::make_unique<DesktopStoreWorker>("app.perchlight.calendar");
    loop_->post([calls = calls_, context = loop_->context()] { calls->connect(context); });
}

void DesktopStoreConnection::setWanted(bool wanted) {
    if (wanted == wanted_) return;
    wanted_ = wanted;
    if (wanted || !calls_) return;
    release();
    listeners_->announce();
}

void DesktopStoreConnection::release() {
    if (!calls_) return;
    // Everything in flight is cancelled and every wait woken; the threads get
    // one shared moment to end, and one stuck inside the library is left behind.
    calls_->quit();
    for (DesktopStoreWorker* worker : {loop_.get(), reminders_.get(), calendar_.get()}) worker->stop();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
    for (DesktopStoreWorker* worker : {loop_.get(), reminders_.get(), calendar_.get()})
        if (!worker->finish(deadline))
            qCWarning(calendarStoreLog()) << "Desktop calendars: a call still inside the "
                                             "calendar service is left behind";
    reminders_.reset();
    calendar_.reset();
    loop_.reset();
    // The store's objects go with the last thread that still uses them.
    calls_.reset();
}

void DesktopStoreConnection::post(DesktopQueue queue, Job job) {
    start();
    if (!calls_) {
        job(*idleCalls_);
        return;
    }
    DesktopStoreWorker& worker = queue == DesktopQueue::reminders ? *reminders_ : *calendar_;
    worker.post([calls = calls_, job = std::move(job)] {
        calls->awaitAttempt();
        job(*calls);
    });
}

int DesktopStoreConnection::addChangeListener(std::function<void()> listener) {
    std::lock_guard guard(listeners_->mutex);
    const int id = listeners_->next++;
    listeners_->listeners.emplace(id, std::move(listener));
    return id;
}

void DesktopStoreConnection::removeChangeListener(int id) {
    std::lock_guard guard(listeners_->mutex);
    listeners_->listeners.erase(id);
}

}  // namespace perchlight
