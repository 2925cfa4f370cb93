#include "desktopcalendars/desktop_store_session.h"

#include "desktopcalendars/desktop_store_calls_shared.h"

#include <map>

#include "calendardata/libical_lock.h"
#include "calendardata/series_next_uid.h"
#include "calendardata/todo_completion.h"
#include "core/uuid.h"
#include "desktopcalendars/desktop_call_deadlines.h"
#include "desktopcalendars/desktop_source_lanes.h"

// The desktop store's to-do writes: completing a reminder (its series going
// on in a copy) and adding one. Each runs on its list's lane; the reads are in
// desktop_store_connection.cpp.

namespace perchlight {

namespace {

using Kind = DesktopStoreSession::Kind;

// What a write is to the lanes, as a refused one names what holds its list.
constexpr const char* laneWriting = "writing";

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

// A calendar's text parsed: libical's parser sets its process-wide error
// states, so it runs under the libical lock (and nothing else does here).
GRef<ICalComponent> desktopTextParsed(const std::string& text) {
    const LibicalLock locked;
    return GRef<ICalComponent>(i_cal_component_new_from_string(text.c_str()));
}

// The first component of a kind in a calendar's text, as the store takes it.
GRef<ICalComponent> componentOf(const std::string& text, ICalComponentKind kind) {
    GRef<ICalComponent> root = desktopTextParsed(text);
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
    GRef<ICalComponent> root = desktopTextParsed(text);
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
// left is logged: completing the reminder again keeps that copy (same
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
                                      << "- completing it again keeps that copy";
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
    GRef<ICalComponent> root = desktopTextParsed(text);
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

template <typename Result>
void DesktopStoreCalls::onLane(const std::string& uid, const std::string& item,
                               std::function<Result(bool& lost)> attempt, Result refused, Answer<Result> answer) {
    auto result = std::make_shared<Result>(refused);
    const std::function<void()> call = [self = shared_from_this(), result, attempt = std::move(attempt)] {
        if (self->writeTiming_.hold) self->writeTiming_.hold();
        *result = self->onFreshClientsIfLost(attempt);
    };
    std::string busyWith;
    auto ticket = lanes_->start(uid, call, laneWriting, &busyWith);
    if (!ticket && !busyWith.empty() && busyWith != laneWriting) {
        // A read left behind past its deadline changes nothing, so the write
        // waits it out (as long as it would wait for itself) rather than
        // being refused: after a slow list's refresh it is still inside.
        lanes_->waitUntilFree(uid, DesktopClock::now() + writeTiming_.wait);
        busyWith.clear();
        ticket = lanes_->start(uid, call, laneWriting, &busyWith);
    }
    if (!ticket) {
        // Refused, not queued: the write still running may do what this one
        // asks, so nothing doubles; the user tries again once it answered.
        const char* why = busyWith.empty()          ? "the store is letting go"
                          : busyWith == laneWriting ? "an earlier write to it is still running"
                                                    : "an earlier read of it is still inside the calendar service";
        qCWarning(calendarStoreLog()) << "Desktop task list" << uid.c_str() << "took no write for" << item.c_str()
                                      << ":" << why;
        answer(refused);
        return;
    }
    // A write is never cut short, but the reads queued behind it go on once
    // it has had its time: it ends on its lane, its list busy until then,
    // and answers from there. Quitting waits for it as long as the queue is
    // given to end, then leaves the queue behind still waiting.
    const DesktopClock::time_point started = DesktopClock::now();
    std::vector<bool> ended;
    lanes_->wait({ticket}, started + writeTiming_.wait, ended, false);
    const auto seconds = [started] { return std::chrono::duration<double>(DesktopClock::now() - started).count(); };
    const bool late =
        !ended.front() && lanes_->letGo(ticket, [self = shared_from_this(), result, answer, uid, item, seconds] {
            qCInfo(calendarStoreLog()) << "Desktop task list" << uid.c_str() << "ended the write for" << item.c_str()
                                       << "after" << seconds() << "s";
            answer(*result);
            // The reads meanwhile handed on what the list held before: the
            // next one reads it again.
            self->announce();
        });
    if (!late) {
        answer(*result);
        return;
    }
    qCWarning(calendarStoreLog()) << "Desktop task list" << uid.c_str() << "still writing" << item.c_str() << "after"
                                  << seconds() << "s: the calls queued behind it go on, and it answers when it ends";
}

void DesktopStoreCalls::complete(const ReminderItem& expected, Date now, const std::string& localZone,
                                 const ReminderCancellation& cancellation, Answer<ReminderOutcome> answer) {
    if (cancellation.isCancelled()) return answer(ReminderFailure::of(ReminderError::cancelled));
    if (state_ != DesktopStoreState::connected) return answer(desktopAccessDenied());
    const auto place = splitDesktopReminderID(expected.id);
    const std::string list = place ? place->first : std::string();
    onLane<ReminderOutcome>(
        list, expected.id,
        [self = shared_from_this(), expected, now, localZone, cancellation](bool& lost) {
            return self->completeOnce(expected, now, localZone, cancellation, lost);
        },
        ReminderFailure::of(ReminderError::saveFailed), std::move(answer));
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
    const std::string masterText = desktopCalendarText(client, {master}, *deadlines_, deadline);
    const auto current = desktopTodo(masterText, source->uid, localZone);
    if (!current || current->isCancelled) return fail(ReminderError::changed);
    const auto check = ReminderCompletionCheck::shouldComplete(expected, current->item, desktopReminderList(*source));
    if (const auto* refused = std::get_if<ReminderError>(&check)) return fail(*refused);
    if (!std::get<bool>(check)) return std::nullopt;
    // The last moment to give up: once the first write is sent, the rest follow.
    if (cancellation.isCancelled() || deadlines_->quitting()) return fail(ReminderError::cancelled);

    // The same change as in a calendar folder: this to-do completed, and a
    // repeating one goes on as a new to-do at its next occurrence, taking
    // the later moved occurrences with it.
    // The copy's UID comes from the series and the occurrence completed, as
    // written: a retry after a completion cut off midway finds the copy it
    // made, in whatever zone. One an earlier version made under the UID of
    // the due moment is found while the zone is the one it was made in.
    const std::string occurrence = seriesOccurrenceText(masterText);
    std::string copyUID = seriesNextUID(current->uid, occurrence);
    const std::string earlierUID =
        seriesNextUIDOfDue(current->uid, current->item.due ? std::optional(current->item.due->date) : std::nullopt);
    if (!occurrence.empty() && earlierUID != copyUID && earlierUID != current->uid) {
        ICalComponent* found = nullptr;
        DesktopTimedCall look(*deadlines_, desktopDeadline(deadline, desktopQueryTime), source->uid,
                              "looking for an earlier next copy");
        if (e_cal_client_get_object_sync(client, earlierUID.c_str(), nullptr, &found, look.cancellable(), nullptr))
            copyUID = earlierUID;
        if (found) g_object_unref(found);
    }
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
    // failed) after it was made: it is kept as it stands (another app may
    // have changed it since), so the series goes on once.
    std::optional<std::string> nextUID;
    if (next) {
        GSList* created = nullptr;
        GSList* copy = g_slist_append(nullptr, next->master.get());
        for (const auto& [rid, moved] : next->moved) copy = g_slist_append(copy, moved.get());
        bool made =
            e_cal_client_create_objects_sync(client, copy, E_CAL_OPERATION_FLAG_NONE, &created, nullptr, &error);
        const bool kept =
            !made && g_error_matches(error, E_CAL_CLIENT_ERROR, E_CAL_CLIENT_ERROR_OBJECT_ID_ALREADY_EXISTS);
        if (kept) {
            g_clear_error(&error);
            qCInfo(calendarStoreLog()) << "Desktop reminder" << expected.id.c_str()
                                       << "keeps the next copy an earlier attempt made:" << copyUID.c_str();
            made = true;
        }
        g_slist_free(copy);
        if (!made) {
            const ReminderError refused = writeError(error, ReminderError::saveFailed);
            qCWarning(calendarStoreLog()) << "Desktop reminder" << expected.id.c_str()
                                          << "could not go on to its next occurrence:" << (error ? error->message : "");
            g_clear_error(&error);
            return fail(refused);
        }
        // A copy kept is not this attempt's to take back.
        if (!kept) nextUID = created && created->data ? static_cast<const char*>(created->data) : "";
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

void DesktopStoreCalls::create(const ReminderDraft& draft, const std::string& listID, Date now,
                               const std::string& localZone, const ReminderCancellation& cancellation,
                               Answer<ReminderResult<ReminderItem>> answer) {
    if (draft.title.empty()) return answer(ReminderError::emptyTitle);
    if (cancellation.isCancelled()) return answer(ReminderError::cancelled);
    if (state_ != DesktopStoreState::connected) return answer(desktopAccessDenied());
    onLane<ReminderResult<ReminderItem>>(
        listID, "a new reminder",
        [self = shared_from_this(), draft, listID, now, localZone, cancellation](bool& lost) {
            return self->createOnce(draft, listID, now, localZone, cancellation, lost);
        },
        ReminderError::createFailed, std::move(answer));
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
    const std::string draftUid = draft.id.empty() ? Uuid::random().text() : draft.id;
    const std::string text = newTodoText(draft, draftUid, now, localZone);
    GRef<ICalComponent> todo = componentOf(text, I_CAL_VTODO_COMPONENT);
    if (!todo) return ReminderError::createFailed;
    // The last moment to give up: once the zones are sent, the to-do follows.
    if (cancellation.isCancelled() || deadlines_->quitting()) return ReminderError::cancelled;
    addZones(client, text, *deadlines_, deadline, listID);
    gchar* uid = nullptr;
    const bool made =
        e_cal_client_create_object_sync(client, todo.get(), E_CAL_OPERATION_FLAG_NONE, &uid, nullptr, &error);
    // A try of the same draft again, after the first one's answer was lost
    // (the service gone between making it and saying so): it is there
    // already, and is answered as made.
    if (!made && !draft.id.empty() &&
        g_error_matches(error, E_CAL_CLIENT_ERROR, E_CAL_CLIENT_ERROR_OBJECT_ID_ALREADY_EXISTS)) {
        qCInfo(calendarStoreLog()) << "Desktop task list" << listID.c_str()
                                   << "already held the reminder tried again:" << draftUid.c_str();
        g_clear_error(&error);
        uid = g_strdup(draftUid.c_str());
    } else if (!made) {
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

}  // namespace perchlight
