#include "desktopcalendars/desktop_store_session.h"

#include "desktopcalendars/desktop_series_guard.h"
#include "desktopcalendars/desktop_store_calls_shared.h"

#include <cmath>
#include <map>

#include "calendardata/series_next_uid.h"
#include "calendarstore/calendarstore_log.h"
#include "desktopcalendars/desktop_call_deadlines.h"
#include "desktopcalendars/desktop_source_gathering.h"
#include "desktopcalendars/desktop_source_lanes.h"
#include "desktopcalendars/desktop_stepped_series.h"
#include "desktopcalendars/desktop_store_worker.h"

namespace perchlight {

namespace {

using Kind = DesktopStoreSession::Kind;

}  // namespace

void DesktopStoreListeners::announce() {
    std::lock_guard guard(mutex);
    for (auto& [id, listener] : listeners) listener();
}

DesktopStoreCalls::DesktopStoreCalls(std::shared_ptr<DesktopStoreListeners> listeners, DesktopWriteTiming writeTiming)
    : listeners_(std::move(listeners)),
      writeTiming_(std::move(writeTiming)),
      deadlines_(std::make_shared<DesktopCallDeadlines>()),
      lanes_(std::make_shared<DesktopSourceLanes>()),
      gathering_(
          std::make_shared<DesktopSourceGathering>(lanes_, [listeners = listeners_] { listeners->announce(); })) {}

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
    // The calls cancelled now are not the sources' doing.
    gathering_->quit();
    deadlines_->quit();
    lanes_->quit();
}

void DesktopStoreCalls::sourceFailed(const std::string& uid, const char* what, const std::string& message) {
    gathering_->failed(uid, what, message);
}

// The bus starts the store's services again on the next call, so a second
// attempt on fresh clients finds the new ones; a second loss is reported as
// the attempt's own failure.
namespace {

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
    // A completion cut off midway shows its series once (series_next_uid.h).
    std::vector<std::string> uids;
    std::vector<std::vector<std::string>> nextUIDs;
    for (GSList* at = todos.items; at; at = at->next) {
        if (cancellation.isCancelled()) return;
        auto* component = static_cast<ECalComponent*>(at->data);
        // A moved instance of a repeating to-do is not a reminder of its own.
        if (e_cal_component_is_instance(component)) continue;
        const std::string text =
            desktopCalendarText(client, {e_cal_component_get_icalcomponent(component)}, deadlines, deadline);
        auto todo = desktopTodo(text, read.source.uid, localZone);
        if (!todo || todo->isCancelled) continue;
        uids.push_back(todo->uid);
        nextUIDs.push_back(todo->item.isCompleted
                               ? std::vector<std::string>()
                               : seriesNextUIDs(todo->uid, seriesOccurrenceText(text),
                                                todo->item.due ? std::optional(todo->item.due->date) : std::nullopt));
        read.items.push_back(std::move(todo->item));
    }
    dropInterruptedSeriesCopies(read.items, uids, nextUIDs);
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
    return onFreshClientsIfLost([&](bool& lost) { return readRemindersOnce(localZone, cancellation, lost); });
}

ReminderResult<ReminderSnapshot> DesktopStoreCalls::readRemindersOnce(const std::string& localZone,
                                                                      const ReminderCancellation& cancellation,
                                                                      bool& lost) {
    const DesktopClock::time_point deadline = DesktopClock::now() + desktopSourceReadTime;
    const auto gathered = gathering_->gather(
        session_->sources(Kind::taskList), "task list", localZone,
        [self = shared_from_this(), deadline, localZone, cancellation](DesktopLaneRead& read) {
            desktopReadTaskList(*self->session_, read, *self->deadlines_, deadline, localZone, cancellation);
        },
        deadline);
    if (cancellation.isCancelled()) return ReminderError::cancelled;
    ReminderSnapshot snapshot;
    for (const DesktopGathered& list : gathered) {
        switch (list.answer) {
        case DesktopSourceAnswer::lost: lost = true; return ReminderError::unavailable;
        // A list the store cannot open is not offered.
        case DesktopSourceAnswer::failed: continue;
        // A list that does not answer stays, with what it last held, so the
        // card's selection stays on it; the card says it did not answer.
        case DesktopSourceAnswer::unanswered: snapshot.unavailableListIDs.push_back(list.source.uid); break;
        case DesktopSourceAnswer::answered:
        case DesktopSourceAnswer::waiting: break;
        }
        snapshot.lists.push_back(desktopReminderList(list.source));
        snapshot.items.insert(snapshot.items.end(), list.items.begin(), list.items.end());
    }
    snapshot.defaultListID = session_->defaultTaskList();
    return snapshot;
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
    std::vector<DesktopSource> chosen;
    for (DesktopSource& source : session_->sources(Kind::calendar)) {
        if (calendarIDs.count(source.uid)) chosen.push_back(std::move(source));
        else snapshot.calendars.push_back(desktopCalendarSource(source));
    }
    // An answer is handed on again only to the same question.
    std::string request = std::to_string(interval.start.unixSeconds()) + '\n' +
                          std::to_string(interval.end.unixSeconds()) + '\n' + localZone;
    for (const std::string& address : addresses) request += '\n' + address;
    const auto gathered = gathering_->gather(
        std::move(chosen), "calendar", request,
        [self = shared_from_this(), deadline, interval, localZone, addresses, cancellation](DesktopLaneRead& read) {
            desktopReadCalendar(*self->session_, read, *self->deadlines_, deadline, interval, localZone, addresses,
                                cancellation);
        },
        deadline);
    if (cancellation.isCancelled()) return CalendarReadError::unavailable;
    for (const DesktopGathered& calendar : gathered) {
        switch (calendar.answer) {
        case DesktopSourceAnswer::lost: lost = true; return CalendarReadError::unavailable;
        // A chosen calendar that cannot be read is left out, the rest shown;
        // its selection is kept for when it returns, and it is tried again
        // at the next read.
        case DesktopSourceAnswer::failed:
        case DesktopSourceAnswer::unanswered: continue;
        case DesktopSourceAnswer::answered:
        case DesktopSourceAnswer::waiting: break;
        }
        snapshot.calendars.push_back(desktopCalendarSource(calendar.source));
        snapshot.events.append(calendar.events);
    }
    sortCalendarSources(snapshot.calendars);
    if (state_ != DesktopStoreState::connected) return CalendarReadError::accessDenied;
    return snapshot;
}

DesktopStoreConnection::DesktopStoreConnection(DesktopWriteTiming writeTiming)
    : writeTiming_(std::move(writeTiming)),
      listeners_(std::make_shared<DesktopStoreListeners>()),
      idleCalls_(std::make_shared<DesktopStoreCalls>(listeners_, writeTiming_)) {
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
    calls_ = std::make_shared<DesktopStoreCalls>(listeners_, writeTiming_);
    // Each thread's name says the store and its job (the folder's stores are
    // "vdir-"). The threads Evolution Data Server's libraries start from the
    // loop (the registry's, the clients') show as "pl-eds-lib". Only the loop
    // looks for them: looking after every queue job and lane call as well
    // made a write right after a read find its list still busy.
    loop_ = std::make_unique<DesktopStoreWorker>("app.perchlight.eds-loop", "app.perchlight.eds-lib");
    reminders_ = std::make_unique<DesktopStoreWorker>("app.perchlight.eds-rem");
    calendar_ = std::make_unique<DesktopStoreWorker>("app.perchlight.eds-cal");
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
