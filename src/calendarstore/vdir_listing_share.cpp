#include "calendarstore/vdir_listing_share.h"

#include <utility>

#include "platform/main_thread.h"

namespace perchlight {

std::shared_ptr<const VdirFolderListing> VdirListingShare::listing(const VdirFolder& folder, Clock::time_point askedAt,
                                                                   const CancellationToken& cancellation) {
    std::uint64_t ticket = 0;
    std::shared_ptr<const VdirFolderListing> base;  // the listing the changes are applied to
    std::vector<VdirNamedChange> changes;
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            const bool fits = !isPending_ && latest_ && latest_->root == folder.root() && latest_->began >= askedAt &&
                              Clock::now() - latest_->began < reuseWindow_;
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
    if (!listing) {
        std::optional<VdirFolderListing> taken = folder.listing(cancellation);
        if (taken) listing = std::make_shared<const VdirFolderListing>(std::move(*taken));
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

}  // namespace perchlight
