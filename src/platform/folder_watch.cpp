#include "platform/folder_watch.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <tuple>

#include <poll.h>
#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <QSocketNotifier>

#include "platform/platform_log.h"

namespace perchlight {

namespace {

constexpr std::uint32_t folderEvents = IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                       IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// A folder awaited among every entry of, say, the home folder is not told
// each write to the files beside it.
std::uint32_t eventsOf(FolderWatch::Entries entries) {
    return entries == FolderWatch::Entries::items ? folderEvents | IN_MODIFY : folderEvents;
}

}  // namespace

bool FolderWatch::hearsEveryChangeOn(unsigned long fileSystemType) {
    // Only kinds known to be local: one not listed (a network or FUSE file
    // system, or one added since) is looked at in full every time.
    switch (fileSystemType) {
    case 0xEF53:  // ext2, ext3, ext4
    case 0x58465342:  // xfs
    case 0x9123683E:  // btrfs
    case 0x01021994:  // tmpfs
    case 0xF2F52010:  // f2fs
    case 0x2FC12FC1:  // zfs
    case 0xCA451A4E:  // bcachefs
    case 0x3153464A:  // jfs
    case 0x52654973:  // reiserfs
    case 0x3434:  // nilfs2
    case 0x4D44:  // vfat, msdos
    case 0x2011BAB0:  // exfat
    case 0x5346544E:  // ntfs
    case 0x7366746E:  // ntfs3
    case 0x482B:  // hfsplus
    case 0x858458F6:  // ramfs
        return true;
    default: return false;
    }
}

bool FolderWatch::hearsEveryChange(const std::string& folder) {
    struct statfs info {};
    if (::statfs(folder.c_str(), &info) != 0) return false;
    return hearsEveryChangeOn(static_cast<unsigned long>(info.f_type));
}

bool FolderWatch::isUnnamedFileName(const char* name) {
    if (name[0] != '#' || name[1] == '\0') return false;
    for (const char* c = name + 1; *c; ++c)
        if (*c < '0' || *c > '9') return false;
    return true;
}

bool FolderWatch::tells(const char* name) const {
    if (name[0] == '\0' || std::strchr(name, '/') != nullptr) return false;
    // An unnamed file is never anybody's entry, whoever wrote it: once
    // written it gets its name through a link, which is told.
    if (isUnnamedFileName(name)) return false;
    return entries_ == Entries::all || name[0] != '.';
}

FolderWatch::FolderWatch(Entries entries, QObject* parent) : QObject(parent), entries_(entries) {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) {
        qCWarning(platformLog()) << "No folder watch, changes are seen at the next refresh only:"
                                 << std::strerror(errno);
        return;
    }
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &FolderWatch::drain);
}

FolderWatch::~FolderWatch() {
    if (fd_ >= 0) ::close(fd_);  // every watch goes with it
}

void FolderWatch::watch(const std::vector<std::string>& folders) {
    if (folders.empty() || fd_ < 0) return;
    std::lock_guard guard(mutex_);
    for (auto it = watches_.begin(); it != watches_.end();) {
        if (std::find(folders.begin(), folders.end(), it->first) == folders.end()) {
            ::inotify_rm_watch(fd_, it->second.descriptor);
            it = watches_.erase(it);
        } else {
            ++it;
        }
    }
    for (const std::string& folder : folders) {
        if (watches_.count(folder)) continue;
        const int wd = ::inotify_add_watch(fd_, folder.c_str(), eventsOf(entries_));
        if (wd >= 0) watches_[folder] = {wd, Clock::now()};
        else qCDebug(platformLog()) << "Cannot watch" << folder.c_str() << ":" << std::strerror(errno);
    }
}

void FolderWatch::clear() {
    if (fd_ < 0) return;
    std::lock_guard guard(mutex_);
    for (const auto& [folder, watch] : watches_) ::inotify_rm_watch(fd_, watch.descriptor);
    watches_.clear();
}

std::vector<std::string> FolderWatch::folders() const {
    std::lock_guard guard(mutex_);
    std::vector<std::string> found;
    for (const auto& [folder, watch] : watches_) found.push_back(folder);
    return found;
}

std::vector<FolderWatch::Watched> FolderWatch::watched() const {
    std::lock_guard guard(mutex_);
    std::vector<Watched> found;
    for (const auto& [folder, watch] : watches_) found.push_back({folder, watch.since});
    return found;
}

bool FolderWatch::isBehind() const {
    if (fd_ < 0) return false;
    // The kernel queues a change's event before the call that made it
    // returns; the queue is looked at before the count of those being told,
    // so an event read in between is still counted.
    pollfd waiting{fd_, POLLIN, 0};
    if (::poll(&waiting, 1, 0) > 0) return true;
    return draining_.load() > 0;
}

void FolderWatch::drain() {
    ++draining_;
    // Told, or found to be nobody's, by the time this returns.
    struct Drained {
        std::atomic<int>& count;
        ~Drained() { --count; }
    } drained{draining_};
    alignas(inotify_event) char buffer[8192];
    FolderChanges changes;
    bool any = false;
    // Bounded by what the kernel queued: each read takes events off it.
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        std::lock_guard guard(mutex_);
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                changes.isComplete = false;
                any = true;
                continue;
            }
            const auto watched = std::find_if(watches_.begin(), watches_.end(), [event](const auto& entry) {
                return entry.second.descriptor == event->wd;
            });
            if (event->mask & IN_IGNORED) {
                // The folder went (or was unwatched): a later watch() adds it again.
                if (watched != watches_.end()) watches_.erase(watched);
                continue;
            }
            if (watched == watches_.end()) continue;
            if (event->len == 0) {
                changes.entries.push_back({watched->first, {}});
                any = true;
            } else if (tells(event->name)) {
                changes.entries.push_back({watched->first, event->name});
                any = true;
            }
        }
    }
    if (!any) return;
    // A file written in place gives several events: each entry is told once.
    std::sort(changes.entries.begin(), changes.entries.end(), [](const FolderChange& a, const FolderChange& b) {
        return std::tie(a.folder, a.name) < std::tie(b.folder, b.name);
    });
    changes.entries.erase(std::unique(changes.entries.begin(), changes.entries.end(),
                                      [](const FolderChange& a, const FolderChange& b) {
                                          return a.folder == b.folder && a.name == b.name;
                                      }),
                          changes.entries.end());
    emit changed(changes);
}

}  // namespace perchlight
