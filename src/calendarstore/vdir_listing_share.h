#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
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
// listing of the whole folder.
// A read with no change noticed (the regular refresh) lists the folder
// anew, as files on a network mount change without a notice — unless the
// notices can be trusted to tell every change: every folder of the last
// whole listing on a file system that tells each change (`hearsEveryChange`),
// watched since before that listing began, the watches' queues drained and
// never overflowed since, the root's path leading to the same folder, and
// that listing younger than `wholeListingPeriod`. Then the listing the
// notices kept up to date is handed on as it is, and the folder is listed
// whole only once a period, for what no notice tells (writes through a
// memory map). A collection whose items are all as the last listing holds
// them keeps that listing's items, and a folder all as it was is handed on
// as the very same listing, so a read sees at a glance what did not change.
// Used from the stores' queues and, for the notices, the main thread (any
// thread).
class VdirListingShare {
public:
    using Clock = std::chrono::steady_clock;
    // Whether a folder's file system tells the watch of every change in it.
    using NoticeCheck = std::function<bool(const std::string& folder)>;

    struct Options {
        Clock::duration reuseWindow = std::chrono::seconds(1);
        Clock::duration wholeListingPeriod = std::chrono::minutes(10);
        NoticeCheck hearsEveryChange;  // none: the file system's type decides (`FolderWatch`)
    };

    explicit VdirListingShare(Clock::duration reuseWindow = std::chrono::seconds(1));
    explicit VdirListingShare(Options options);

    // The listing for a read of `folder` asked for at `askedAt`: one begun
    // since (waited for while it is under way), the one the notices keep
    // where they can be trusted, else a new one. None when the folder
    // cannot be read or the read was cancelled.
    std::shared_ptr<const VdirFolderListing> listing(const VdirFolder& folder, Clock::time_point askedAt,
                                                     const CancellationToken& cancellation = {});

    // A change was noticed in the folder: no listing taken so far is handed
    // out again.
    void forgetListings() { noteChanges(std::nullopt); }
    // The watch named these entries as changed; none: something changed that
    // only a new listing shows. The next read looks at them.
    void noteChanges(const std::optional<std::vector<VdirNamedChange>>& changes);
    // A watch lost events (its queue overflowed): the next read lists the
    // folder whole, and so does every read for a period after.
    void noteLostEvents();

    // What one watch over the folder covers: each folder watched with a
    // moment at or after its watch was added, and whether it still holds
    // changes not yet noted here (asked under the share's lock: it must
    // not block).
    struct Watcher {
        std::vector<std::pair<std::string, Clock::time_point>> folders;
        std::function<bool()> isBehind;
    };
    // `key` names the watch; a later call replaces what it covered.
    void noteWatcher(const void* key, Watcher watcher);
    void forgetWatcher(const void* key);
    // The folders the last listing of `root` depends on, for the watches
    // to cover; none before one.
    struct ListingFolders {
        std::vector<std::string> all;  // the root, account folders, collections
        std::vector<std::string> collections;  // of these
    };
    ListingFolders foldersOfListing(const std::string& root) const;

    // Listings taken over the share's life, whole or brought up to date.
    std::size_t listingsTaken() const;
    // Of these, the ones that listed the whole folder.
    std::size_t wholeListingsTaken() const;
    // Reads handed the listing the notices kept, without a look at the folder.
    std::size_t keptListingsHanded() const;

private:
    // The last listing of `root` taken or brought up to date; none for another folder.
    std::shared_ptr<const VdirFolderListing> previousListing(const std::string& root) const;
    // The listing the notices kept, where it stands in for a new one.
    std::shared_ptr<const VdirFolderListing> keptListing(const VdirFolder& folder);
    // Under the lock: whether the notices have told every change since the
    // last whole listing of `root`.
    bool noticesTellAll(const std::string& root, Clock::time_point now) const;

    struct Latest {
        std::string root;
        Clock::time_point began;
        std::uint64_t ticket = 0;
        bool isDone = false;
        std::shared_ptr<const VdirFolderListing> listing;
    };
    // The last whole listing, which the listing kept descends from.
    struct Whole {
        std::string root;
        Clock::time_point began;
        std::optional<std::pair<dev_t, ino_t>> identity;
        std::vector<std::string> folders;
        bool hearsEveryChange = false;
    };

    const Options options_;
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
    std::size_t keptHanded_ = 0;
    std::optional<Whole> whole_;
    Clock::time_point distrustedUntil_{};  // after lost events
    std::map<const void*, Watcher> watchers_;
};

// Hands a store's read to its queue. With a share, the read goes to the
// queue once the main thread's turn is over: the other store's read, asked
// in the same turn (the app refreshes both together), is then asked before
// this one's listing begins and may take it. `store` owns `queue`.
void postFolderRead(QObject* store, Executor& queue, const std::shared_ptr<VdirListingShare>& listings,
                    Executor::Job read);

// How long a store's release waits for its queue's running job (a read or a
// write on a mount that stopped answering): quitting goes on after it.
inline constexpr std::chrono::milliseconds folderStoreReleaseLimit{1000};

// Ends a store's queue at its release: the jobs not started are dropped, the
// running one is waited for up to `folderStoreReleaseLimit`, then left
// behind (logged). A job left behind sees `released` set before the wait
// begins and touches its store no more; a write it is in the middle of
// ends as a cut-off one would (each step whole, a retry finishes it).
void releaseFolderStoreQueue(std::unique_ptr<Executor>& queue, const std::shared_ptr<std::atomic<bool>>& released,
                             const char* store);

}  // namespace perchlight
