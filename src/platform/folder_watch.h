#pragma once

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <QObject>

class QSocketNotifier;

namespace perchlight {

// One entry of a watched folder that changed; an empty name is the folder
// itself (removed, moved, or changed in its attributes).
struct FolderChange {
    std::string folder;  // as it was given to watch()
    std::string name;
};

// What one wake-up of the watch saw. When the kernel's queue overflowed,
// changes were lost: anything in the watched folders may have changed.
struct FolderChanges {
    std::vector<FolderChange> entries;
    bool isComplete = true;
};

// Announces changes in a set of folders, through inotify: an entry created,
// removed, renamed, written or changed in its attributes, or the folder itself
// removed or moved, each with the entry's name, so a listener can look at
// just those. With `Entries::items`, entries whose names begin with a dot
// (other programs' temporary files) and unnamed files being written
// (`O_TMPFILE`, which the kernel names "#<inode>" when they are closed) are
// nobody's items and are not told; `Entries::all` tells every entry (for a
// folder in which a folder is awaited, whatever its name).
// With `Entries::items` a file written in place is told at each write as
// well as when it is closed, so every change of an entry's inode, size or
// time comes with a notice (writes through a memory map aside) — on a file
// system whose changes all pass through this machine's kernel
// (`hearsEveryChange`).
// The folders may be set from any thread: adding a watch looks the path up,
// which a folder on a mount that stopped answering would block, so callers
// set them off the UI thread. `changed()` comes on the object's own thread.
class FolderWatch final : public QObject {
    Q_OBJECT

public:
    enum class Entries { items, all };

    explicit FolderWatch(QObject* parent = nullptr) : FolderWatch(Entries::items, parent) {}
    FolderWatch(Entries entries, QObject* parent);
    ~FolderWatch() override;

    // Watches exactly these folders; an empty list (from a failed read)
    // changes nothing, `clear()` removes them all. Any thread.
    void watch(const std::vector<std::string>& folders);
    void clear();
    // The folders watched now. Any thread.
    std::vector<std::string> folders() const;
    // The folders watched now, each with a moment at or after its watch
    // was added: a change made in it since is told. Any thread.
    using Clock = std::chrono::steady_clock;
    struct Watched {
        std::string folder;
        Clock::time_point since;
    };
    std::vector<Watched> watched() const;
    // Whether changes wait in the kernel's queue or are being read from it:
    // once this answers false, every change made before the question was
    // asked has been told through `changed()`. Any thread; never blocks.
    bool isBehind() const;

    // Whether a folder's file system tells inotify of every change to it:
    // local disks do; network and FUSE file systems (NFS, SMB, sshfs,
    // rclone, 9p, Ceph…) do not for changes made elsewhere. False too for a
    // folder that cannot be looked at, and for a kind not known to tell.
    static bool hearsEveryChange(const std::string& folder);
    // The same for a file system's type, as `statfs` gives it.
    static bool hearsEveryChangeOn(unsigned long fileSystemType);

    // Whether a name is one of an unnamed file being written ("#" and digits).
    static bool isUnnamedFileName(const char* name);

signals:
    void changed(const perchlight::FolderChanges& changes);

private:
    void drain();
    bool tells(const char* name) const;

    struct Watch {
        int descriptor;
        Clock::time_point since;
    };

    const Entries entries_;
    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    std::atomic<int> draining_ = 0;  // changes read from the kernel and not yet told
    mutable std::mutex mutex_;
    std::map<std::string, Watch> watches_;  // by folder
};

}  // namespace perchlight
