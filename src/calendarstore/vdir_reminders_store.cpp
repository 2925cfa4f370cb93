#include "calendarstore/vdir_reminders_store.h"

#include <algorithm>

#include "calendardata/day_calendar.h"
#include "calendardata/ical_todos.h"
#include "calendardata/series_next_uid.h"
#include "calendardata/todo_completion.h"
#include "calendarstore/calendarstore_log.h"
#include "calendarstore/vdir_cut_off_completions.h"
#include "calendarstore/vdir_folder_monitor.h"
#include "calendarstore/vdir_list_turns.h"
#include "core/uuid.h"
#include "platform/main_thread.h"

namespace perchlight {

namespace {

// A folder that is gone (a sync tool or a restore may put it back) cannot be
// read for now; only one that refuses is denied.
ReminderError readFailureOf(const VdirFolder& folder) {
    return folder.state() == VdirFolderState::denied ? ReminderError::accessDenied : ReminderError::unavailable;
}

std::optional<ParsedTodo> readTodo(const std::string& collectionID, const VdirItemFile& file,
                                   const std::string& localZone) {
    return readVdirTodo(collectionID, file, localZone);
}

bool mayHoldTodo(const ICalendarContents& contents) { return contents.todo; }

}  // namespace

ReminderList reminderListOf(const VdirCollection& collection) {
    const ReminderColor color =
        collection.color ? VdirRemindersStore::parseColor(*collection.color).value_or(ReminderColor::fallback())
                         : ReminderColor::fallback();
    return ReminderList::make(collection.id, collection.displayName.value_or(collection.name), color,
                              collection.isWritable);
}

std::optional<std::string> renewedReminderListID(const ReminderSnapshot& snapshot, const std::string& storedID) {
    const auto named = [&snapshot](const std::string& id) {
        return std::any_of(snapshot.lists.begin(), snapshot.lists.end(),
                           [&id](const ReminderList& list) { return list.id == id; });
    };
    if (named(storedID)) return std::nullopt;
    for (const ReminderList& list : snapshot.lists)
        if (VdirFolder::earlierFormOfID(list.id) == storedID) return list.id;
    return std::nullopt;
}

ReminderResult<ReminderSnapshot> readReminderSnapshot(const VdirFolder& folder, const std::string& localZone,
                                                      const ReminderCancellation& cancellation, VdirTodoCache* kept,
                                                      const VdirFolderListing* listing,
                                                      std::optional<Date> finishCutOffAt) {
    if (!folder.isReadable()) return readFailureOf(folder);
    std::optional<VdirFolderListing> own;
    if (!listing) {
        own = folder.listing(cancellation);
        if (!own) return cancellation.isCancelled() ? ReminderError::cancelled : readFailureOf(folder);
        listing = &*own;
    }
    VdirTodoCache once;
    VdirTodoCache& cache = kept ? *kept : once;
    // What every kept parse was read for: another folder or zone voids it.
    cache.beginRead(folder.root() + "\n" + localZone);
    cache.setReadsFromTheEnd(true);
    const VdirTodoCache::Parse parse = [&localZone](const std::string& collectionID, const VdirItemFile& file,
                                                    const ICalendarContents&) {
        return readTodo(collectionID, file, localZone);
    };
    // The smallest collections first: lists of to-dos are mostly smaller than
    // calendars, which the calendar's read of the same refresh takes first,
    // so each read finds the kinds of many files the other met before it
    // (VdirContentsShare) instead of both opening them.
    struct ListRead {
        std::vector<ReminderItem> items;
        std::vector<std::string> uids;  // each item's
        std::vector<std::vector<std::string>> nextUIDs;  // each item's
        bool holdsEvents = false;
    };
    std::vector<ListRead> reads(listing->collections.size());
    std::vector<std::size_t> order(listing->collections.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return listing->collections[a].items->size() < listing->collections[b].items->size();
    });
    for (const std::size_t i : order) {
        if (cancellation.isCancelled()) return ReminderError::cancelled;
        const auto& [collection, entries] = listing->collections[i];
        std::vector<ParsedTodo> seriesTodos;  // those a cut-off completion may have left doubled
        for (const VdirTodoCache::File* file :
             cache.collection(folder, collection.id, entries, &parse, mayHoldTodo, cancellation)) {
            if (file->parsed) {
                if (!file->parsed->isCancelled) {
                    reads[i].items.push_back(file->parsed->item);
                    reads[i].uids.push_back(file->parsed->uid);
                    reads[i].nextUIDs.push_back(file->parsed->nextUIDs);
                }
                if (finishCutOffAt &&
                    (!file->parsed->nextUIDs.empty() || mayNameSeriesCopy(file->parsed->uid + ".ics")))
                    seriesTodos.push_back(*file->parsed);
            } else {
                reads[i].holdsEvents = reads[i].holdsEvents || file->contents.event;
            }
        }
        if (finishCutOffAt && !cancellation.isCancelled() && seriesTodos.size() > 1) {
            // The list as its files now hold it: repaired here, by the
            // calendar's store or by another program since they were read.
            for (ParsedTodo& now : finishCutOffCompletions(folder, collection.id, seriesTodos, localZone,
                                                           *finishCutOffAt, cancellation)) {
                const auto at = std::find_if(reads[i].items.begin(), reads[i].items.end(),
                                             [&now](const ReminderItem& item) { return item.id == now.item.id; });
                if (at == reads[i].items.end()) continue;
                const auto slot = static_cast<std::size_t>(at - reads[i].items.begin());
                if (now.isCancelled) {
                    reads[i].items.erase(at);
                    reads[i].uids.erase(reads[i].uids.begin() + static_cast<std::ptrdiff_t>(slot));
                    reads[i].nextUIDs.erase(reads[i].nextUIDs.begin() + static_cast<std::ptrdiff_t>(slot));
                    continue;
                }
                reads[i].uids[slot] = now.uid;
                reads[i].nextUIDs[slot] = std::move(now.nextUIDs);
                *at = std::move(now.item);
            }
        }
        dropInterruptedSeriesCopies(reads[i].items, reads[i].uids, reads[i].nextUIDs);
    }
    if (cancellation.isCancelled()) return ReminderError::cancelled;
    ReminderSnapshot snapshot;
    for (std::size_t i = 0; i < listing->collections.size(); ++i) {
        // A list holds to-dos or nothing; a folder of events alone is a calendar.
        if (reads[i].items.empty() && reads[i].holdsEvents) continue;
        snapshot.lists.push_back(reminderListOf(listing->collections[i].collection));
        for (ReminderItem& item : reads[i].items) snapshot.items.push_back(std::move(item));
    }
    cache.endRead();
    return snapshot;
}

VdirRemindersStore::VdirRemindersStore(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)) {
    if (!options_.folder) options_.folder = [] { return std::string(); };
    if (!options_.localZone) options_.localZone = zoneIdInForce;
    if (!options_.now) options_.now = systemWallClock();
    if (!options_.executor) options_.executor = std::make_unique<SerialExecutor>("app.perchlight.vdir-rem");
    executor_ = std::move(options_.executor);
    listings_ = options_.listings ? options_.listings : std::make_shared<VdirListingShare>();
    monitor_ =
        VdirFolderMonitor::sharingListings(*executor_, options_.folderState, options_.fileCalls, listings_, this);
    connect(monitor_, &VdirFolderMonitor::changed, this, &VdirRemindersStore::filesChanged);
}

VdirRemindersStore::~VdirRemindersStore() {
    fetches_.cancelAll();
    releaseFolderStoreQueue(executor_, released_, "reminders");
}

// Answered from what the store's queue last found: the UI thread never
// touches the folder, which may sit on a mount that stopped answering.
ReminderAuthorization VdirRemindersStore::authorization() const {
    const std::string folder = options_.folder();
    if (folder.empty()) return ReminderAuthorization::notDetermined;
    // A missing folder keeps access: reads fail as unavailable until it returns.
    return monitor_->state(folder) == VdirFolderState::denied ? ReminderAuthorization::denied
                                                              : ReminderAuthorization::authorized;
}

void VdirRemindersStore::requestAccess(Reply<ReminderAuthorization> reply) {
    if (!options_.chooseFolder) {
        postToMain(this, [this, reply] { reply(authorization()); });
        return;
    }
    // The chooser stores the folder; a cancelled one leaves access as it was.
    options_.chooseFolder(
        [this, reply](std::optional<std::string>) { postToMain(this, [this, reply] { reply(authorization()); }); });
}

void VdirRemindersStore::fetch(Reply<ReminderSnapshot> reply) {
    // A newer fetch supersedes the one in flight.
    fetches_.resolveAll(ReminderError::cancelled);

    const std::string root = options_.folder();
    const auto started = fetches_.start(std::move(reply), options_.fetchTimeout);
    const std::uint64_t id = started.id;
    const ReminderCancellation cancellation = started.cancellation;
    const std::string zone = options_.localZone();
    const std::optional<std::string> stored = options_.selectedListID ? options_.selectedListID() : std::nullopt;
    const auto askedAt = VdirListingShare::Clock::now();
    postFolderRead(
        this, *executor_, options_.listings,
        [this, root, zone, id, cancellation, askedAt, stored, finishAt = options_.now(), cache = cache_,
         listings = listings_, calls = options_.fileCalls, cleared = clearedRoot_, released = released_] {
            if (cancellation.isCancelled()) return;
            const VdirFolder folder(root, calls);
            ReminderResult<ReminderSnapshot> result = ReminderError::accessDenied;
            switch (monitor_->lookNow(root)) {
            case VdirFolderState::readable: {
                // Once a start: this queue is the only writer, and it is not writing now.
                if (*cleared != root && folder.removeLeftTemporaries()) *cleared = root;
                const auto listing = listings->listing(folder, askedAt, cancellation);
                // A completion cut off between its renames is finished here.
                result = readReminderSnapshot(folder, zone, cancellation, cache.get(), listing.get(), finishAt);
                break;
            }
            case VdirFolderState::missing: result = ReminderError::unavailable; break;
            case VdirFolderState::denied: result = ReminderError::accessDenied; break;
            }
            // What a failed read found is what the UI thread answers next.
            // A store released meanwhile is gone: nothing of it is touched.
            if (*released) return;
            if (!result.ok() && !cancellation.isCancelled()) monitor_->lookNow(root);
            if (result.ok()) {
                std::vector<std::string> watched{root};
                for (const ReminderList& list : result.value().lists)
                    if (auto path = folder.collectionPath(list.id)) watched.push_back(std::move(*path));
                monitor_->watch(watched);
            }
            std::optional<std::string> renewed;
            if (result.ok() && stored) renewed = renewedReminderListID(result.value(), *stored);
            // Moved, not copied: a large folder's snapshot holds thousands of reminders.
            postToMain(this, [this, id, result = std::move(result), renewed = std::move(renewed), stored]() mutable {
                if (renewed) emit selectedListIDRenewed(*stored, *renewed);
                fetches_.resolve(id, std::move(result));
            });
        });
}

void VdirRemindersStore::cancelFetch() { fetches_.resolveAll(ReminderError::cancelled); }

void VdirRemindersStore::complete(const ReminderItem& item, ReminderCancellation cancellation, CompletionReply reply) {
    const std::string root = options_.folder();
    const std::string zone = options_.localZone();
    const Date now = options_.now();
    executor_->post([this, root, zone, now, item, cancellation, reply, calls = options_.fileCalls,
                     released = released_] {
        const auto answer = [this, reply, released](ReminderOutcome outcome) {
            if (*released) return;  // the store is gone; its write is whole or not begun
            postToMain(this, [this, reply, outcome] {
                // A failed save voids a read that may have seen half of it.
                if (outcome && outcome->is(ReminderError::saveFailed)) cancelFetch();
                if (reply) reply(outcome);
            });
        };
        if (cancellation.isCancelled()) return answer(ReminderFailure::of(ReminderError::cancelled));
        const VdirFolder folder(root, calls);
        if (root.empty() || folder.state() == VdirFolderState::denied)
            return answer(ReminderFailure::of(ReminderError::accessDenied));
        const auto place = splitReminderID(item.id);
        // The list's turn: a repair of the calendar's store at the same
        // start writes first, and this reads what it wrote.
        const auto turn = place ? VdirListTurns::shared().take(root, place->first, cancellation) : std::nullopt;
        if (cancellation.isCancelled()) return answer(ReminderFailure::of(ReminderError::cancelled));
        const auto collection = place ? folder.collection(place->first) : std::nullopt;
        const auto file = collection ? folder.item(place->first, place->second) : std::nullopt;
        const auto current = file ? readTodo(place->first, *file, zone) : std::nullopt;
        if (!current || current->isCancelled) return answer(ReminderFailure::of(ReminderError::changed));
        const auto check = ReminderCompletionCheck::shouldComplete(item, current->item, reminderListOf(*collection));
        if (const auto* error = std::get_if<ReminderError>(&check)) return answer(ReminderFailure::of(*error));
        if (!std::get<bool>(check)) return answer(std::nullopt);
        if (cancellation.isCancelled()) return answer(ReminderFailure::of(ReminderError::cancelled));
        // A recurring to-do goes on as a new one in the same write, so a
        // completion never ends its series. Whatever cannot be edited safely,
        // or would not read back as this to-do completed, is not written.
        // Its copy's UID: the one an earlier try made, where it finds one
        // (kept as it stands), else the one worked out from the occurrence.
        std::string nextUID = seriesNextUID(current->uid, seriesOccurrenceText(file->text));
        bool copyThere = false;
        for (const std::string& uid : current->nextUIDs) {
            const auto copy = folder.item(place->first, uid + ".ics");
            const auto made = copy ? readTodo(place->first, *copy, zone) : std::nullopt;
            if (made && made->uid == uid) {
                nextUID = uid;
                copyThere = true;
                break;
            }
        }
        const TodoCompletion completion = completedTodoTexts(file->text, now, nextUID);
        if (!completion.texts) {
            const bool unknownRepeat = completion.refusal == TodoCompletionRefusal::unknownRepeat;
            qCWarning(calendarStoreLog())
                << "Reminder" << item.id.c_str() << "not completed:"
                << (unknownRepeat ? "its repeat rule cannot be continued" : "its file cannot be edited safely");
            return answer(
                ReminderFailure::of(unknownRepeat ? ReminderError::repeatUnsupported : ReminderError::saveFailed));
        }
        const auto& texts = completion.texts;
        std::optional<VdirNewItem> next;
        if (texts->next && copyThere)
            qCInfo(calendarStoreLog()) << "Reminder" << item.id.c_str()
                                       << "keeps the next copy an earlier try made:" << nextUID.c_str();
        else if (texts->next) next = VdirNewItem{nextUID + ".ics", *texts->next};
        switch (folder.replaceItem(place->first, place->second, file->stamp, texts->completed, next)) {
        case VdirFolder::WriteResult::written: return answer(std::nullopt);
        case VdirFolder::WriteResult::changed: return answer(ReminderFailure::of(ReminderError::changed));
        case VdirFolder::WriteResult::readOnly: return answer(ReminderFailure::of(ReminderError::readOnly));
        case VdirFolder::WriteResult::failed: return answer(ReminderFailure::of(ReminderError::saveFailed));
        }
    });
}

void VdirRemindersStore::create(const ReminderDraft& draft, const std::string& listID,
                                ReminderCancellation cancellation, Reply<ReminderItem> reply) {
    const std::string root = options_.folder();
    const std::string zone = options_.localZone();
    const Date now = options_.now();
    executor_->post(
        [this, root, zone, now, draft, listID, cancellation, reply, calls = options_.fileCalls, released = released_] {
            const auto answer = [this, reply, released](ReminderResult<ReminderItem> result) {
                if (*released) return;  // the store is gone
                postToMain(this, [this, reply, result] {
                    if (!result.ok() && result.failure().is(ReminderError::createFailed)) cancelFetch();
                    if (reply) reply(result);
                });
            };
            if (draft.title.empty()) return answer(ReminderError::emptyTitle);
            if (cancellation.isCancelled()) return answer(ReminderError::cancelled);
            const VdirFolder folder(root, calls);
            if (root.empty() || folder.state() == VdirFolderState::denied) return answer(ReminderError::accessDenied);
            const auto collection = folder.collection(listID);
            if (!collection) return answer(ReminderError::listUnavailable);
            if (!collection->isWritable) return answer(ReminderError::readOnly);
            const std::string uid = draft.id.empty() ? Uuid::random().text() : draft.id;
            const std::string name = uid + ".ics";
            // A try of the same draft again, after the first one's answer
            // was lost: its reminder is there already.
            if (const auto earlier = draft.id.empty() ? std::nullopt : folder.item(listID, name)) {
                const auto made = readTodo(listID, *earlier, zone);
                if (made && made->uid == uid) {
                    qCInfo(calendarStoreLog()) << "A new reminder tried again was already added:" << name.c_str();
                    return answer(made->item);
                }
            }
            const std::string text = newTodoText(draft, uid, now, zone);
            if (cancellation.isCancelled()) return answer(ReminderError::cancelled);
            switch (folder.createItem(listID, name, text)) {
            case VdirFolder::WriteResult::written: break;
            case VdirFolder::WriteResult::readOnly: return answer(ReminderError::readOnly);
            case VdirFolder::WriteResult::changed:
            case VdirFolder::WriteResult::failed: return answer(ReminderError::createFailed);
            }
            const auto file = folder.item(listID, name);
            const auto created = file ? readTodo(listID, *file, zone) : std::nullopt;
            if (!created) return answer(ReminderError::createFailed);
            answer(created->item);
        });
}

std::optional<std::pair<std::string, std::string>> VdirRemindersStore::splitReminderID(const std::string& id) {
    const auto slash = id.rfind('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 == id.size()) return std::nullopt;
    return std::make_pair(id.substr(0, slash), id.substr(slash + 1));
}

}  // namespace perchlight
