#include "calendarstore/vdir_calendar_store.h"

#include <algorithm>
#include <tuple>

#include <QFileSystemWatcher>
#include <QString>
#include <QTimer>

#include "calendarstore/ical_events.h"
#include "calendarstore/ical_todos.h"
#include "calendarstore/vdir_reminders_store.h"
#include "calendarstore/vdir_watching.h"
#include "core/day_calendar.h"
#include "platform/main_thread.h"

namespace perchlight {

namespace {

CalendarAuthorization authorizationOf(const std::string& folder) {
    if (folder.empty()) return CalendarAuthorization::notDetermined;
    return VdirFolder(folder).isReadable() ? CalendarAuthorization::authorized : CalendarAuthorization::denied;
}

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

}  // namespace

CalendarReading::FetchResult readCalendarSnapshot(const VdirFolder& folder, const DateInterval& interval,
                                                  const std::set<std::string>& calendarIDs,
                                                  const std::string& localZone,
                                                  const std::vector<std::string>& userAddresses,
                                                  const CancellationToken& cancellation) {
    if (!folder.isReadable()) return CalendarReadError::accessDenied;
    CalendarSnapshot snapshot;
    for (const VdirCollection& collection : folder.collections()) {
        if (cancellation.isCancelled()) return CalendarReadError::unavailable;
        const bool chosen = calendarIDs.count(collection.id) > 0;
        EventReading reading{collection.id, interval, localZone, userAddresses, {}};
        std::vector<CalendarEvent> events;
        bool holdsEvents = false;
        bool holdsTodos = false;
        for (const VdirItemFile& file : folder.items(collection.id)) {
            if (cancellation.isCancelled()) return CalendarReadError::unavailable;
            if (!chosen) {
                // Only what kind of collection it is matters here.
                const ICalendarContents contents = icalendarContents(file.text);
                holdsEvents = holdsEvents || contents.event;
                holdsTodos = holdsTodos || contents.todo;
                if (holdsEvents) break;
                continue;
            }
            reading.fallbackUID = withoutIcs(file.name);
            if (auto found = readEventOccurrences(file.text, reading, cancellation)) {
                holdsEvents = true;
                for (CalendarEvent& event : *found) events.push_back(std::move(event));
            } else if (!holdsTodos) {
                holdsTodos = icalendarContents(file.text).todo;
            }
        }
        // A calendar holds events or nothing; a folder of to-dos alone is a list.
        if (holdsTodos && !holdsEvents) continue;
        snapshot.calendars.push_back(sourceOf(collection));
        for (CalendarEvent& event : events) snapshot.events.push_back(std::move(event));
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
    // Access withdrawn while reading: nothing read counts.
    if (!folder.isReadable()) return CalendarReadError::accessDenied;
    return snapshot;
}

VdirCalendarStore::VdirCalendarStore(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)) {
    if (!options_.folder) options_.folder = [] { return std::string(); };
    if (!options_.localZone) options_.localZone = zoneIdInForce;
    if (!options_.userAddresses) options_.userAddresses = [] { return std::vector<std::string>(); };
    if (!options_.executor) options_.executor = std::make_unique<SerialExecutor>("app.perchlight.calendar");
    executor_ = std::move(options_.executor);
    watcher_ = new QFileSystemWatcher(this);
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, &VdirCalendarStore::filesChanged);
}

VdirCalendarStore::~VdirCalendarStore() {
    for (auto& [id, fetch] : pending_) fetch.cancellation.cancel();
    executor_.reset();
}

CalendarAuthorization VdirCalendarStore::authorization() const { return authorizationOf(options_.folder()); }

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

void VdirCalendarStore::resolve(std::uint64_t id, FetchResult result) {
    const auto found = pending_.find(id);
    if (found == pending_.end()) return;
    FetchCompletion completion = std::move(found->second.completion);
    pending_.erase(found);
    if (completion) completion(std::move(result));
}

void VdirCalendarStore::fetch(DateInterval interval, std::set<std::string> calendarIDs, FetchCompletion completion) {
    const std::uint64_t id = nextFetchID_++;
    const CancellationToken cancellation;
    pending_[id] = PendingFetch{std::move(completion), cancellation};
    // A read stuck on a slow disk answers at once and is stopped by its token.
    QTimer::singleShot(static_cast<int>(options_.fetchTimeout * 1000), this, [this, id] {
        if (const auto found = pending_.find(id); found != pending_.end()) found->second.cancellation.cancel();
        resolve(id, CalendarReadError::unavailable);
    });
    const std::string root = options_.folder();
    const std::string zone = options_.localZone();
    const std::vector<std::string> addresses = options_.userAddresses();
    executor_->post([this, id, root, zone, addresses, interval, calendarIDs, cancellation] {
        if (cancellation.isCancelled()) return;
        FetchResult result = readCalendarSnapshot(VdirFolder(root), interval, calendarIDs, zone, addresses, cancellation);
        QStringList watched;
        if (const auto* snapshot = std::get_if<CalendarSnapshot>(&result)) {
            watched << QString::fromStdString(root);
            for (const CalendarSource& calendar : snapshot->calendars)
                watched << QString::fromStdString(root + "/" + calendar.id);
        }
        postToMain(this, [this, id, watched, result = std::move(result)]() mutable {
            watchFolders(*watcher_, watched);
            resolve(id, std::move(result));
        });
    });
}

}  // namespace perchlight
