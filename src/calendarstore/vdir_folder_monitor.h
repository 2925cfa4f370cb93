#pragma once

#include <functional>
#include <mutex>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QObject>

#include "calendarstore/vdir_folder.h"
#include "calendarstore/vdir_listing_share.h"

namespace perchlight {

class Executor;
class FolderWatch;
struct FolderChanges;

// What a store keeps about its calendar folder besides the files: whether
// the folder could be read, and which of its folders are watched. The UI
// thread answers the first from memory and never opens, lists or `stat`s
// the folder; the store's queue looks at it after each read and on each
// change notice, and sets the watches (adding one looks the path up). A
// folder on a mount that stopped answering so blocks only that queue.
// While the folder is missing, the nearest folder on its path that exists
// is watched, so its return is seen at once.
class VdirFolderMonitor final : public QObject {
    Q_OBJECT

public:
    using Look = std::function<VdirFolderState(const std::string& folder)>;

    // `queue` is the store's and outlives the monitor's jobs (the store
    // stops it first); `look` looks at a folder, on that queue only
    // (by default it opens the folder).
    VdirFolderMonitor(Executor& queue, Look look, QObject* parent = nullptr);
    ~VdirFolderMonitor() override;

    // The monitor of a store whose reads share `listings`: `look` where a
    // test gives one, else the folder opened through `calls`; the entries its
    // watch names reach `listings` before `changed()`. Besides the folders
    // the store asks for, it watches every folder of the shared listing, so
    // the listing can be kept up to date by notices alone; a change in a
    // collection only watched for that is noted in `listings` without a
    // `changed()` (it is the other store's).
    static VdirFolderMonitor* sharingListings(Executor& queue, Look look, std::shared_ptr<const VdirFileCalls> calls,
                                              std::shared_ptr<VdirListingShare> listings, QObject* parent);

    // Main thread, at once: the folder's state when last looked at. A folder
    // not yet looked at counts as readable (the read that follows finds
    // out); one not looked at or found unreadable gets a look on the queue,
    // which announces `changed()` when its answer differs.
    VdirFolderState state(const std::string& folder);
    bool isReadable(const std::string& folder) { return state(folder) == VdirFolderState::readable; }

    // On the store's queue: looks at the folder now and keeps the answer.
    VdirFolderState lookNow(const std::string& folder);
    // On the store's queue: keeps what a read found out.
    void learn(const std::string& folder, VdirFolderState state);
    // On the store's queue: watches exactly these folders (none: no
    // change), with the shared listing's, and tells the listings what the
    // watch covers.
    void watch(const std::vector<std::string>& folders);

signals:
    // Items in a watched folder changed, or the folder became readable,
    // missing or unreadable.
    void changed();

private:
    void startLook(const std::string& folder);
    void heard(const FolderChanges& changes);
    std::optional<VdirFolderState> known(const std::string& folder);
    // On the queue: the watch for the folder's return, set or cleared.
    void awaitReturn(const std::string& folder, VdirFolderState state);

    Executor& queue_;
    Look look_;
    FolderWatch* watch_ = nullptr;
    FolderWatch* ancestorWatch_ = nullptr;  // while the folder is missing
    std::mutex mutex_;
    std::string folder_;  // the folder last looked at
    std::optional<VdirFolderState> state_;  // and what was found
    std::string looking_;  // a look on its way
    std::set<std::string> othersOnly_;  // collections watched for the shared listing alone
    // Hears, before `changed()`, the entries the watch named, so a read can
    // look at just those. Set once, before any job.
    std::shared_ptr<VdirListingShare> listings_;
};

}  // namespace perchlight
