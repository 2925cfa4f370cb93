#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "calendarstore/vdir_folder.h"
#include "core/cancellation.h"
#include "platform/executor.h"

class QObject;

namespace perchlight {

// One listing of the calendar folder for both stores' reads of a refresh:
// the app asks the calendar and the reminders at once, and each read would
// otherwise list the folder and look up every one of its thousands of items
// again. A listing is handed to a read only when it began after the read was
// asked for, so it shows every change made before the read was asked for,
// as the read's own listing would. None is handed out again once a change
// was noticed in the folder, nor once it is older than `reuseWindow`.
// A change the watch named is looked up alone: the next read takes the last
// listing with just those entries looked at again, instead of a new
// listing of the whole folder; a read with no change noticed (the regular
// refresh, which also sees what a network mount changed without telling)
// lists the folder anew. Used from the stores' queues and, for the notices,
// the main thread (any thread).
class VdirListingShare {
public:
    using Clock = std::chrono::steady_clock;

    explicit VdirListingShare(Clock::duration reuseWindow = std::chrono::seconds(1)) : reuseWindow_(reuseWindow) {}

    // The listing for a read of `folder` asked for at `askedAt`: one begun
    // since (waited for while it is under way), else a new one. None when
    // the folder cannot be read or the read was cancelled.
    std::shared_ptr<const VdirFolderListing> listing(const VdirFolder& folder, Clock::time_point askedAt,
                                                     const CancellationToken& cancellation = {});

    // A change was noticed in the folder: no listing taken so far is handed
    // out again.
    void forgetListings() { noteChanges(std::nullopt); }
    // The watch named these entries as changed; none: something changed that
    // only a new listing shows. The next read looks at them.
    void noteChanges(const std::optional<std::vector<VdirNamedChange>>& changes);

    // Listings taken over the share's life, whole or brought up to date.
    std::size_t listingsTaken() const;
    // Of these, the ones that listed the whole folder.
    std::size_t wholeListingsTaken() const;

private:
    struct Latest {
        std::string root;
        Clock::time_point began;
        std::uint64_t ticket = 0;
        bool isDone = false;
        std::shared_ptr<const VdirFolderListing> listing;
    };

    const Clock::duration reuseWindow_;
    mutable std::mutex mutex_;
    std::condition_variable finished_;
    std::optional<Latest> latest_;
    // The changes noticed since the latest listing began.
    std::vector<VdirNamedChange> pending_;
    bool isPending_ = false;
    bool isPendingNamed_ = true;  // false: one of them named nothing
    std::shared_ptr<const VdirFolderListing> lastDone_;  // what a change is applied to
    std::string lastRoot_;
    std::uint64_t lastTicket_ = 0;
    std::uint64_t tickets_ = 0;
    std::size_t wholeListings_ = 0;
};

// Hands a store's read to its queue. With a share, the read goes to the
// queue once the main thread's turn is over: the other store's read, asked
// in the same turn (the app refreshes both together), is then asked before
// this one's listing begins and may take it. `store` owns `queue`.
void postFolderRead(QObject* store, Executor& queue, const std::shared_ptr<VdirListingShare>& listings,
                    Executor::Job read);

}  // namespace perchlight
