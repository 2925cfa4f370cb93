#include "calendarstore/vdir_listing_share.h"

#include <algorithm>
#include <utility>

#include "calendarstore/calendarstore_log.h"
#include "platform/folder_watch.h"
#include "platform/main_thread.h"

namespace perchlight {

namespace {

bool isSameListing(const VdirFolderListing& a, const VdirFolderListing& b) {
    return std::equal(a.collections.begin(), a.collections.end(), b.collections.begin(), b.collections.end(),
                      [](const VdirFolderListing::Collection& x, const VdirFolderListing::Collection& y) {
                          return x.items == y.items && x.collection == y.collection;
                      });
}

VdirListingShare::Options shareOptionsWithWindow(VdirListingShare::Clock::duration reuseWindow) {
    VdirListingShare::Options options;
    options.reuseWindow = reuseWindow;
    return options;
}

VdirListingShare::Options shareOptionsFilledIn(VdirListingShare::Options options) {
    if (!options.hearsEveryChange) options.hearsEveryChange = &FolderWatch::hearsEveryChange;
    return options;
}

}  // namespace

VdirListingShare::VdirListingShare(Clock::duration reuseWindow)
    : VdirListingShare(shareOptionsWithWindow(reuseWindow)) {}

VdirListingShare::VdirListingShare(Options options) : options_(shareOptionsFilledIn(std::move(options))) {}

std::shared_ptr<const VdirFolderListing> VdirListingShare::previousListing(const std::string& root) const {
    std::lock_guard lock(mutex_);
    return lastRoot_ == root ? lastDone_ : nullptr;
}

bool VdirListingShare::noticesTellAll(const std::string& root, Clock::time_point now) const {
    if (isPending_ || !lastDone_ || lastRoot_ != root || !whole_ || whole_->root != root) return false;
    if (!whole_->hearsEveryChange || now - whole_->began >= options_.wholeListingPeriod || now < distrustedUntil_)
        return false;
    // Every folder the listing depends on was watched before it began: a
    // change made while it was taken, or since, was told.
    for (const std::string& folder : whole_->folders) {
        const bool covered = std::any_of(watchers_.begin(), watchers_.end(), [&](const auto& entry) {
            return std::any_of(entry.second.folders.begin(), entry.second.folders.end(), [&](const auto& watched) {
                return watched.first == folder && watched.second < whole_->began;
            });
        });
        if (!covered) return false;
    }
    // A change made before the read was asked for waits in a queue or was
    // noted (and is pending) by now.
    return std::none_of(watchers_.begin(), watchers_.end(),
                        [](const auto& entry) { return entry.second.isBehind && entry.second.isBehind(); });
}

std::shared_ptr<const VdirFolderListing> VdirListingShare::keptListing(const VdirFolder& folder) {
    std::shared_ptr<const VdirFolderListing> kept;
    {
        std::lock_guard lock(mutex_);
        if (!noticesTellAll(folder.root(), Clock::now())) return nullptr;
        kept = lastDone_;
    }
    // A watch follows the folder it was given, not the path: the path must
    // still lead there (a link moved elsewhere, a folder put in its place).
    const auto identity = folder.identity();
    std::lock_guard lock(mutex_);
    if (!identity || !whole_ || whole_->identity != identity || lastDone_ != kept || isPending_) return nullptr;
    ++keptHanded_;
    return kept;
}

std::shared_ptr<const VdirFolderListing> VdirListingShare::listing(const VdirFolder& folder, Clock::time_point askedAt,
                                                                   const CancellationToken& cancellation) {
    if (auto kept = keptListing(folder)) return kept;
    std::uint64_t ticket = 0;
    std::shared_ptr<const VdirFolderListing> base;  // the listing the changes are applied to
    std::vector<VdirNamedChange> changes;
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            const bool fits = !isPending_ && latest_ && latest_->root == folder.root() && latest_->began >= askedAt &&
                              Clock::now() - latest_->began < options_.reuseWindow;
            if (!fits) break;
            if (latest_->isDone) return latest_->listing;
            // The other store's read is listing the folder now: its listing
            // is as new as this read needs, and the wait as long as a
            // listing of its own would take.
            finished_.wait(lock);
        }
        if (isPending_ && isPendingNamed_ && lastDone_ && !latest_ && lastRoot_ == folder.root()) {
            base = lastDone_;
            changes = std::move(pending_);
        }
        pending_.clear();
        isPending_ = false;
        isPendingNamed_ = true;
        ticket = ++tickets_;
        latest_ = Latest{folder.root(), Clock::now(), ticket, false, nullptr};
    }
    std::shared_ptr<const VdirFolderListing> listing;
    if (base) {
        VdirFolderListing updated = *base;
        if (folder.update(updated, changes)) listing = std::make_shared<const VdirFolderListing>(std::move(updated));
    }
    std::optional<Whole> whole;
    if (!listing) {
        whole = Whole{folder.root(), Clock::now(), folder.identity(), {}, false};
        // Collections as they were keep their items, and a folder as it was
        // is handed on as the very listing it was before: a read sees at a
        // glance that nothing changed.
        const std::shared_ptr<const VdirFolderListing> before = previousListing(folder.root());
        std::optional<VdirFolderListing> taken = folder.listing(cancellation, before.get());
        if (taken && before && isSameListing(*taken, *before)) listing = before;
        else if (taken) listing = std::make_shared<const VdirFolderListing>(std::move(*taken));
        if (listing) {
            whole->folders = folder.foldersOf(*listing);
            whole->hearsEveryChange =
                std::all_of(whole->folders.begin(), whole->folders.end(),
                            [this](const std::string& path) { return options_.hearsEveryChange(path); });
        }
        std::lock_guard lock(mutex_);
        ++wholeListings_;
    }
    {
        std::lock_guard lock(mutex_);
        if (latest_ && latest_->ticket == ticket) {
            // A failed or cancelled look is nobody's answer: the next read looks again.
            if (listing) {
                latest_->isDone = true;
                latest_->listing = listing;
            } else {
                latest_.reset();
            }
        }
        if (listing && ticket >= lastTicket_) {
            lastDone_ = listing;
            lastRoot_ = folder.root();
            lastTicket_ = ticket;
            if (whole) whole_ = std::move(whole);
        } else if (!listing && whole) {
            whole_.reset();  // whatever was kept, the folder could not be listed
        }
        if (!listing && base) {
            // The changes it was to apply are still to be seen.
            isPending_ = true;
            isPendingNamed_ = false;
        }
    }
    finished_.notify_all();
    return listing;
}

void VdirListingShare::noteChanges(const std::optional<std::vector<VdirNamedChange>>& changes) {
    {
        std::lock_guard lock(mutex_);
        latest_.reset();
        isPending_ = true;
        if (!changes) isPendingNamed_ = false;
        else if (isPendingNamed_) pending_.insert(pending_.end(), changes->begin(), changes->end());
        if (!isPendingNamed_) pending_.clear();
    }
    finished_.notify_all();
}

void VdirListingShare::noteLostEvents() {
    {
        std::lock_guard lock(mutex_);
        // A watch that overflowed once may again: until a period passes
        // without, every read lists the folder whole.
        distrustedUntil_ = Clock::now() + options_.wholeListingPeriod;
    }
    noteChanges(std::nullopt);
}

void VdirListingShare::noteWatcher(const void* key, Watcher watcher) {
    std::lock_guard lock(mutex_);
    watchers_[key] = std::move(watcher);
}

void VdirListingShare::forgetWatcher(const void* key) {
    std::lock_guard lock(mutex_);
    watchers_.erase(key);
}

VdirListingShare::ListingFolders VdirListingShare::foldersOfListing(const std::string& root) const {
    std::lock_guard lock(mutex_);
    if (!lastDone_ || lastRoot_ != root) return {};
    const VdirFolder folder(root);
    ListingFolders folders{folder.foldersOf(*lastDone_), {}};
    for (const VdirFolderListing::Collection& entry : lastDone_->collections)
        if (auto path = folder.collectionPath(entry.collection.id)) folders.collections.push_back(std::move(*path));
    return folders;
}

void postFolderRead(QObject* store, Executor& queue, const std::shared_ptr<VdirListingShare>& listings,
                    Executor::Job read) {
    if (!listings) return queue.post(std::move(read));
    postToMain(store, [&queue, read = std::move(read)]() mutable { queue.post(std::move(read)); });
}

std::size_t VdirListingShare::listingsTaken() const {
    std::lock_guard lock(mutex_);
    return tickets_;
}

std::size_t VdirListingShare::wholeListingsTaken() const {
    std::lock_guard lock(mutex_);
    return wholeListings_;
}

std::size_t VdirListingShare::keptListingsHanded() const {
    std::lock_guard lock(mutex_);
    return keptHanded_;
}

void releaseFolderStoreQueue(std::unique_ptr<Executor>& queue, const std::shared_ptr<std::atomic<bool>>& released,
                             const char* store) {
    *released = true;
    if (auto* serial = dynamic_cast<SerialExecutor*>(queue.get()); serial && !serial->release(folderStoreReleaseLimit))
        qCWarning(calendarStoreLog()) << "The calendar folder's" << store << "queue did not end within"
                                      << folderStoreReleaseLimit.count()
                                      << "ms (a file call that does not answer); it is left behind";
    queue.reset();
}

}  // namespace perchlight
