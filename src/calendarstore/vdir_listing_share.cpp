#include "calendarstore/vdir_listing_share.h"

#include <utility>

#include "platform/main_thread.h"

namespace perchlight {

std::shared_ptr<const VdirFolderListing> VdirListingShare::listing(const VdirFolder& folder, Clock::time_point askedAt,
                                                                   const CancellationToken& cancellation) {
    std::uint64_t ticket = 0;
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            const bool fits = latest_ && latest_->root == folder.root() && latest_->began >= askedAt &&
                              Clock::now() - latest_->began < reuseWindow_;
            if (!fits) break;
            if (latest_->isDone) return latest_->listing;
            // The other store's read is listing the folder now: its listing
            // is as new as this read needs, and the wait as long as a
            // listing of its own would take.
            finished_.wait(lock);
        }
        ticket = ++tickets_;
        latest_ = Latest{folder.root(), Clock::now(), ticket, false, nullptr};
    }
    std::optional<VdirFolderListing> taken = folder.listing(cancellation);
    std::shared_ptr<const VdirFolderListing> listing;
    if (taken) listing = std::make_shared<const VdirFolderListing>(std::move(*taken));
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
    }
    finished_.notify_all();
    return listing;
}

void VdirListingShare::forgetListings() {
    {
        std::lock_guard lock(mutex_);
        latest_.reset();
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

}  // namespace perchlight
