#pragma once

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

    // Whether a name is one of an unnamed file being written ("#" and digits).
    static bool isUnnamedFileName(const char* name);

signals:
    void changed(const perchlight::FolderChanges& changes);

private:
    void drain();
    bool tells(const char* name) const;

    const Entries entries_;
    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    mutable std::mutex mutex_;
    std::map<std::string, int> watches_;  // folder → watch descriptor
};

}  // namespace perchlight
