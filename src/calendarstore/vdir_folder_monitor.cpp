#include "calendarstore/vdir_folder_monitor.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>

#include "calendarstore/calendarstore_log.h"
#include "platform/executor.h"
#include "platform/folder_watch.h"
#include "platform/main_thread.h"

namespace perchlight {

namespace {

// The reminders and the calendar each keep a monitor of the same folder:
// what the folder became is said once for the process, by whichever monitor
// sees it first, and again only when it changes.
void tellFolderState(const std::string& folder, VdirFolderState state) {
    static std::mutex mutex;
    static std::map<std::string, VdirFolderState> told;
    std::optional<VdirFolderState> before;
    {
        std::lock_guard guard(mutex);
        const auto found = told.find(folder);
        if (found != told.end()) before = found->second;
        if (before == state) return;
        if (told.size() > 64) told.clear();  // a bound, should the user go through many folders
        told[folder] = state;
    }
    if (state == VdirFolderState::missing)
        qCWarning(calendarStoreLog()) << "The calendar folder" << folder.c_str()
                                      << "is missing; waiting for it to return";
    else if (state == VdirFolderState::denied)
        qCWarning(calendarStoreLog()) << "The calendar folder" << folder.c_str() << "cannot be opened";
    else if (before) qCWarning(calendarStoreLog()) << "The calendar folder" << folder.c_str() << "can be read again";
}

}  // namespace

VdirFolderMonitor::VdirFolderMonitor(Executor& queue, Look look, QObject* parent)
    : QObject(parent), queue_(queue), look_(std::move(look)) {
    if (!look_) look_ = [](const std::string& folder) { return VdirFolder(folder).state(); };
    watch_ = new FolderWatch(FolderWatch::Entries::items, this);
    ancestorWatch_ = new FolderWatch(FolderWatch::Entries::all, this);
    connect(watch_, &FolderWatch::changed, this, &VdirFolderMonitor::heard);
    connect(ancestorWatch_, &FolderWatch::changed, this, [this] {
        // Something came or went on the missing folder's path: look again,
        // which tells when the folder is back.
        std::string folder;
        {
            std::lock_guard guard(mutex_);
            folder = folder_;
        }
        if (!folder.empty()) startLook(folder);
    });
}

VdirFolderMonitor* VdirFolderMonitor::sharingListings(Executor& queue, Look look,
                                                      std::shared_ptr<const VdirFileCalls> calls,
                                                      std::shared_ptr<VdirListingShare> listings, QObject* parent) {
    if (!look)
        look = [calls = std::move(calls)](const std::string& folder) { return VdirFolder(folder, calls).state(); };
    auto* monitor = new VdirFolderMonitor(queue, std::move(look), parent);
    monitor->listings_ = std::move(listings);
    return monitor;
}

VdirFolderMonitor::~VdirFolderMonitor() {
    // Before the watch goes with the children: the listings ask it.
    if (listings_) listings_->forgetWatcher(this);
}

void VdirFolderMonitor::heard(const FolderChanges& changes) {
    std::string folder;
    {
        std::lock_guard guard(mutex_);
        folder = folder_;
    }
    bool aboutTheFolder = !changes.isComplete;
    bool isOwn = !changes.isComplete;
    std::vector<VdirNamedChange> named;
    named.reserve(changes.entries.size());
    {
        std::lock_guard guard(mutex_);
        for (const FolderChange& change : changes.entries) {
            named.push_back({change.folder, change.name});
            if (change.name.empty() && change.folder == folder) aboutTheFolder = true;
            if (!othersOnly_.count(change.folder)) isOwn = true;
        }
    }
    if (listings_) {
        if (changes.isComplete) listings_->noteChanges(named);
        else listings_->noteLostEvents();
    }
    // Only a change of the folder itself may change whether it can be read.
    if (aboutTheFolder && !folder.empty()) startLook(folder);
    if (isOwn) emit changed();
}

std::optional<VdirFolderState> VdirFolderMonitor::known(const std::string& folder) {
    std::lock_guard guard(mutex_);
    return folder == folder_ ? state_ : std::nullopt;
}

VdirFolderState VdirFolderMonitor::state(const std::string& folder) {
    const std::optional<VdirFolderState> known = this->known(folder);
    // A folder that is not readable is looked at again at each question,
    // besides the watch on its path.
    if (known != VdirFolderState::readable) startLook(folder);
    return known.value_or(VdirFolderState::readable);
}

void VdirFolderMonitor::startLook(const std::string& folder) {
    {
        std::lock_guard guard(mutex_);
        if (looking_ == folder) return;  // one look at a time: a hung folder gathers no queue
        looking_ = folder;
    }
    queue_.post([this, folder] {
        // Told only when the answer differs from the one the UI thread gave.
        const VdirFolderState before = known(folder).value_or(VdirFolderState::readable);
        if (lookNow(folder) != before) {
            postToMain(this, [this] {
                // What a folder that came or went holds needs a new listing.
                if (listings_) listings_->forgetListings();
                emit changed();
            });
        }
    });
}

VdirFolderState VdirFolderMonitor::lookNow(const std::string& folder) {
    const VdirFolderState state = look_(folder);
    learn(folder, state);
    return state;
}

void VdirFolderMonitor::learn(const std::string& folder, VdirFolderState state) {
    std::optional<VdirFolderState> before;
    {
        std::lock_guard guard(mutex_);
        before = folder == folder_ ? state_ : std::nullopt;
        folder_ = folder;
        state_ = state;
        if (looking_ == folder) looking_.clear();
    }
    if (before != state) tellFolderState(folder, state);
    awaitReturn(folder, state);
}

void VdirFolderMonitor::awaitReturn(const std::string& folder, VdirFolderState state) {
    if (state != VdirFolderState::missing) {
        ancestorWatch_->clear();
        return;
    }
    if (const auto ancestor = VdirFolder(folder).nearestExistingAncestor()) ancestorWatch_->watch({*ancestor});
}

void VdirFolderMonitor::watch(const std::vector<std::string>& folders) {
    if (!listings_ || folders.empty()) return watch_->watch(folders);
    std::string root;
    {
        std::lock_guard guard(mutex_);
        root = folder_;
    }
    const VdirListingShare::ListingFolders shared = listings_->foldersOfListing(root);
    std::vector<std::string> all = folders;
    std::set<std::string> othersOnly;
    for (const std::string& path : shared.all) {
        if (std::find(folders.begin(), folders.end(), path) != folders.end()) continue;
        all.push_back(path);
        if (std::find(shared.collections.begin(), shared.collections.end(), path) != shared.collections.end())
            othersOnly.insert(path);
    }
    {
        std::lock_guard guard(mutex_);
        othersOnly_ = std::move(othersOnly);
    }
    watch_->watch(all);
    VdirListingShare::Watcher covered;
    for (FolderWatch::Watched& watched : watch_->watched())
        covered.folders.emplace_back(std::move(watched.folder), watched.since);
    covered.isBehind = [watch = watch_] { return watch->isBehind(); };
    listings_->noteWatcher(this, std::move(covered));
}

}  // namespace perchlight
