#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <QObject>

namespace perchlight {

class Executor;
class FolderWatch;

// What a store keeps about its calendar folder besides the files: whether
// the folder could be read, and which of its folders are watched. The UI
// thread answers the first from memory and never opens, lists or `stat`s
// the folder; the store's queue looks at it after each read and on each
// change notice, and sets the watches (adding one looks the path up). A
// folder on a mount that stopped answering so blocks only that queue.
class VdirFolderMonitor final : public QObject {
    Q_OBJECT

public:
    using Readable = std::function<bool(const std::string& folder)>;

    // `queue` is the store's and outlives the monitor's jobs (the store
    // stops it first); `readable` looks at a folder, on that queue only
    // (by default it opens the folder).
    VdirFolderMonitor(Executor& queue, Readable readable, QObject* parent = nullptr);
    ~VdirFolderMonitor() override;

    // Main thread, at once: whether the folder could be read when last looked
    // at. A folder not yet looked at counts as readable (the read that
    // follows finds out); one not looked at or found unreadable gets a look
    // on the queue, which announces `changed()` when its answer differs.
    bool isReadable(const std::string& folder);

    // On the store's queue: looks at the folder now and keeps the answer.
    bool lookNow(const std::string& folder);
    // On the store's queue: keeps what a read found out.
    void learn(const std::string& folder, bool readable);
    // On the store's queue: watches exactly these folders (none: no change).
    void watch(const std::vector<std::string>& folders);

signals:
    // Items in a watched folder changed, or the folder became readable or
    // unreadable.
    void changed();

private:
    void startLook(const std::string& folder);
    std::optional<bool> known(const std::string& folder);

    Executor& queue_;
    Readable readable_;
    FolderWatch* watch_ = nullptr;
    std::mutex mutex_;
    std::string folder_;           // the folder last looked at
    std::optional<bool> canRead_;  // and what was found
    std::string looking_;          // a look on its way
};

}  // namespace perchlight
