#include "calendarstore/vdir_calendar_store.h"

#include <algorithm>
#include <tuple>

#include <QString>

#include "calendardata/day_calendar.h"
#include "calendardata/ical_events.h"
#include "calendardata/ical_todos.h"
#include "calendarstore/vdir_cut_off_completions.h"
#include "calendarstore/vdir_folder_monitor.h"
#include "calendarstore/vdir_reminders_store.h"
#include "platform/main_thread.h"

namespace perchlight {

namespace {

CalendarSource sourceOf(const VdirCollection& collection) {
    CalendarSource source;
    source.id = collection.id;
    source.title = collection.displayName.value_or(collection.name);
    source.account = collection.account.value_or(std::string(localCalendarAccount));
    const auto color = collection.color ? VdirRemindersStore::parseColor(*collection.color) : std::nullopt;
    source.red = color ? color->red : 0.65;
    source.green = color ? color->green : 0.3;
    source.blue = color ? color->blue : 0.6;
    return source;
}

std::string withoutIcs(const std::string& name) { return name.substr(0, name.size() - 4); }

bool mayHoldEvents(const ICalendarContents& contents) { return contents.event; }

// What every kept parse was read for: another folder, range, zone or
// address voids it.
std::string readingSettings(const VdirFolder& folder, const DateInterval& interval, const std::string& localZone,
                            const std::vector<std::string>& userAddresses) {
    std::string settings = folder.root() + "\n" + secondsText(interval.start.sinceReference) + " " +
                           secondsText(interval.end.sinceReference) + " " + localZone;
    for (const std::string& address : userAddresses) settings += "\n" + address;
    return settings;
}

}  // namespace

CalendarReading::FetchResult readCalendarSnapshot(const VdirFolder& folder, const DateInterval& interval,
                                                  const std::set<std::string>& calendarIDs,
                                                  const std::string& localZone,
                                                  const std::vector<std::string>& userAddresses,
                                                  const CancellationToken& cancellation, VdirEventCache* kept,
                                                  const VdirFolderListing* listing, VdirRenewedIDs* renewed) {
    // A folder that is gone (a sync tool or a restore may put it back) cannot
    // be read for now; only one that refuses is denied.
    const auto failure = [&folder] {
        return folder.state() == VdirFolderState::denied ? CalendarReadError::accessDenied
                                                         : CalendarReadError::unavailable;
    };
    if (!folder.isReadable()) return failure();
    std::optional<VdirFolderListing> own;
    if (!listing) {
        own = folder.listing(cancellation);
        if (!own) return cancellation.isCancelled() ? CalendarReadError::unavailable : failure();
        listing = &*own;
    }
    VdirEventCache once;
    VdirEventCache& cache = kept ? *kept : once;
    cache.beginRead(readingSettings(folder, interval, localZone, userAddresses));
    CalendarSnapshot snapshot;
    std::set<std::string> present;
    for (const auto& entry : listing->collections) present.insert(entry.collection.id);
    // An id stored before names were escaped is the folder's name itself:
    // it is taken as that when it names no folder as an id.
    const auto chosenInEarlierForm = [&](const std::string& id) {
        const auto earlier = VdirFolder::earlierFormOfID(id);
        if (!earlier || !calendarIDs.count(*earlier) || present.count(*earlier)) return false;
        if (renewed) (*renewed)[*earlier] = id;
        return true;
    };
    // The chosen calendars are read first and the others (their kinds alone)
    // last: the reminders' read of the same refresh goes the other way, so
    // by then it has often told their kinds (VdirContentsShare).
    const auto& collections = listing->collections;
    std::vector<bool> chosenAt(collections.size());
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < collections.size(); ++i) {
        chosenAt[i] =
            calendarIDs.count(collections[i].collection.id) > 0 || chosenInEarlierForm(collections[i].collection.id);
        if (chosenAt[i]) order.push_back(i);
    }
    for (std::size_t i = 0; i < collections.size(); ++i)
        if (!chosenAt[i]) order.push_back(i);
    std::vector<std::optional<CalendarEventList>> shown(collections.size());  // none: not a calendar
    for (const std::size_t at : order) {
        const auto& [collection, items] = collections[at];
        if (cancellation.isCancelled()) return CalendarReadError::unavailable;
        const bool chosen = chosenAt[at];
        const EventReading reading{collection.id, interval, localZone, userAddresses, {}};
        // Files parse on several threads at once: each its own reading.
        const VdirEventCache::Parse parse = [&reading, &cancellation](const std::string&, const VdirItemFile& file,
                                                                      const ICalendarContents& contents) {
            // A file whose every event is certainly elsewhere reads as a parse would: events, none shown.
            if (contents.eventBounds &&
                icalEventsCertainlyOutside(*contents.eventBounds, reading.interval.start, reading.interval.end))
                return std::optional<CalendarEventList>(std::in_place);
            EventReading own = reading;
            own.fallbackUID = withoutIcs(file.name);
            auto occurrences = readEventOccurrences(file.text, own, cancellation);
            if (!occurrences) return std::optional<CalendarEventList>();
            return std::optional<CalendarEventList>(std::move(*occurrences));
        };
        CalendarEventList events;
        bool holdsEvents = false;
        bool holdsTodos = false;
        // Of a calendar not chosen only the kind of collection matters.
        for (const VdirEventCache::File* file :
             cache.collection(folder, collection.id, items, chosen ? &parse : nullptr, mayHoldEvents, cancellation)) {
            if (!chosen) {
                holdsEvents = holdsEvents || file->contents.event;
                holdsTodos = holdsTodos || file->contents.todo;
            } else if (file->parsed) {
                holdsEvents = true;
                events.append(*file->parsed);
            } else {
                holdsTodos = holdsTodos || file->contents.todo;
            }
        }
        if (cancellation.isCancelled()) return CalendarReadError::unavailable;
        // A calendar holds events or nothing; a folder of to-dos alone is a list.
        if (holdsTodos && !holdsEvents) continue;
        shown[at] = std::move(events);
    }
    for (std::size_t i = 0; i < collections.size(); ++i) {
        if (!shown[i]) continue;
        snapshot.calendars.push_back(sourceOf(collections[i].collection));
        snapshot.events.append(*shown[i]);
    }
    // Code-point order of the canonically composed names, so that an "é"
    // typed as "e" and an accent sorts where the one character does.
    using SortKey = std::tuple<std::string, std::string, std::string>;
    const auto composed = [](const std::string& text) {
        return QString::fromStdString(text).normalized(QString::NormalizationForm_C).toStdString();
    };
    std::vector<std::pair<SortKey, CalendarSource>> keyed;
    for (CalendarSource& source : snapshot.calendars)
        keyed.emplace_back(SortKey{composed(source.account), composed(source.title), composed(source.id)},
                           std::move(source));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    snapshot.calendars.clear();
    for (auto& [key, source] : keyed) snapshot.calendars.push_back(std::move(source));
    cache.endRead();
    // Access withdrawn while reading: nothing read counts.
    if (!folder.isReadable()) return failure();
    return snapshot;
}

VdirCalendarStore::VdirCalendarStore(Options options, QObject* parent) : QObject(parent), options_(std::move(options)) {
    if (!options_.folder) options_.folder = [] { return std::string(); };
    if (!options_.localZone) options_.localZone = zoneIdInForce;
    if (!options_.userAddresses) options_.userAddresses = [] { return std::vector<std::string>(); };
    if (!options_.now) options_.now = systemWallClock();
    if (!options_.executor) options_.executor = std::make_unique<SerialExecutor>("app.perchlight.vdir-cal");
    executor_ = std::move(options_.executor);
    listings_ = options_.listings ? options_.listings : std::make_shared<VdirListingShare>();
    monitor_ =
        VdirFolderMonitor::sharingListings(*executor_, options_.folderState, options_.fileCalls, listings_, this);
    connect(monitor_, &VdirFolderMonitor::changed, this, &VdirCalendarStore::filesChanged);
}

VdirCalendarStore::~VdirCalendarStore() {
    fetches_.cancelAll();
    releaseFolderStoreQueue(executor_, released_, "calendar");
}

// Answered from what the store's queue last found: the UI thread never
// touches the folder, which may sit on a mount that stopped answering.
CalendarAuthorization VdirCalendarStore::authorization() const {
    const std::string folder = options_.folder();
    if (folder.empty()) return CalendarAuthorization::notDetermined;
    // A missing folder keeps access: reads fail as unavailable until it returns.
    return monitor_->state(folder) == VdirFolderState::denied ? CalendarAuthorization::denied
                                                              : CalendarAuthorization::authorized;
}

void VdirCalendarStore::requestAccess(AccessCompletion completion) {
    const auto answer = [this, completion](std::optional<std::string>) {
        postToMain(this, [this, completion] {
            if (completion) completion(authorization());
        });
    };
    // The chooser stores the folder; a cancelled one leaves access as it was.
    if (options_.chooseFolder) options_.chooseFolder(answer);
    else answer(std::nullopt);
}

void VdirCalendarStore::fetch(DateInterval interval, std::set<std::string> calendarIDs, FetchCompletion completion) {
    // A read stuck on a slow disk or service answers at once and is stopped by its token.
    const auto started = fetches_.start(std::move(completion), options_.fetchTimeout);
    const std::uint64_t id = started.id;
    const CancellationToken cancellation = started.cancellation;
    const std::string root = options_.folder();
    const std::string zone = options_.localZone();
    const std::vector<std::string> addresses = options_.userAddresses();
    const auto askedAt = VdirListingShare::Clock::now();
    postFolderRead(this, *executor_, options_.listings,
                   [this, id, root, zone, addresses, interval, calendarIDs, cancellation, askedAt,
                    finishAt = options_.now(), cache = cache_, cleared = clearedRoot_, listings = listings_,
                    calls = options_.fileCalls, released = released_] {
                       if (cancellation.isCancelled()) return;
                       const VdirFolder folder(root, calls);
                       FetchResult result = CalendarReadError::accessDenied;
                       VdirRenewedIDs renewed;
                       switch (monitor_->lookNow(root)) {
                       case VdirFolderState::readable: {
                           // Once a start, as the reminders' store does at each read: with the
                           // Calendar card alone, what a cut-off write left in a list goes too.
                           const bool clearing = *cleared != root && folder.removeLeftTemporaries();
                           const auto listing = listings->listing(folder, askedAt, cancellation);
                           if (clearing && listing) {
                               finishCutOffCompletionsIn(folder, *listing, zone, finishAt, cancellation);
                               if (!cancellation.isCancelled()) *cleared = root;
                           }
                           result = readCalendarSnapshot(folder, interval, calendarIDs, zone, addresses, cancellation,
                                                         cache.get(), listing.get(), &renewed);
                           break;
                       }
                       case VdirFolderState::missing: result = CalendarReadError::unavailable; break;
                       case VdirFolderState::denied: result = CalendarReadError::accessDenied; break;
                       }
                       // A store released meanwhile is gone: nothing of it is touched.
                       if (*released) return;
                       const auto* error = std::get_if<CalendarReadError>(&result);
                       // What a failed read found is what the UI thread answers next.
                       if (error && !cancellation.isCancelled()) monitor_->lookNow(root);
                       if (const auto* snapshot = std::get_if<CalendarSnapshot>(&result)) {
                           std::vector<std::string> watched{root};
                           for (const CalendarSource& calendar : snapshot->calendars)
                               if (auto path = folder.collectionPath(calendar.id)) watched.push_back(std::move(*path));
                           monitor_->watch(watched);
                       }
                       if (!std::holds_alternative<CalendarSnapshot>(result)) renewed.clear();
                       postToMain(this, [this, id, result = std::move(result), renewed = std::move(renewed)]() mutable {
                           if (!renewed.empty()) emit calendarIDsRenewed(renewed);
                           fetches_.resolve(id, std::move(result));
                       });
                   });
}

}  // namespace perchlight
