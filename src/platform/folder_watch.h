#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <QObject>

class QSocketNotifier;

namespace perchlight {

// Announces changes in a set of folders, through inotify: an entry created,
// removed, renamed, written or changed in its attributes, or the folder itself
// removed or moved. Entries whose names begin with a dot are nobody's items
// (temporary files of the programs that write the folder) and are not told.
// The folders may be set from any thread: adding a watch looks the path up,
// which a folder on a mount that stopped answering would block, so callers
// set them off the UI thread. `changed()` comes on the object's own thread.
class FolderWatch final : public QObject {
    Q_OBJECT

public:
    explicit FolderWatch(QObject* parent = nullptr);
    ~FolderWatch() override;

    // Watches exactly these folders; an empty list (from a failed read)
    // changes nothing. Any thread.
    void watch(const std::vector<std::string>& folders);
    // The folders watched now. Any thread.
    std::vector<std::string> folders() const;

signals:
    void changed();

private:
    void drain();

    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    mutable std::mutex mutex_;
    std::map<std::string, int> watches_;  // folder → watch descriptor
};

}  // namespace perchlight
