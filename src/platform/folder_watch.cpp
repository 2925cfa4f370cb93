#include "platform/folder_watch.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <tuple>

#include <sys/inotify.h>
#include <unistd.h>

#include <QSocketNotifier>

#include "platform/platform_log.h"

namespace perchlight {

namespace {

constexpr std::uint32_t folderEvents = IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                       IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

}  // namespace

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
        qCWarning(platformLog()) << "No folder watch, changes are seen at the next refresh only:" << std::strerror(errno);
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
            ::inotify_rm_watch(fd_, it->second);
            it = watches_.erase(it);
        } else {
            ++it;
        }
    }
    for (const std::string& folder : folders) {
        if (watches_.count(folder)) continue;
        const int wd = ::inotify_add_watch(fd_, folder.c_str(), folderEvents);
        if (wd >= 0) watches_[folder] = wd;
        else qCDebug(platformLog()) << "Cannot watch" << folder.c_str() << ":" << std::strerror(errno);
    }
}

void FolderWatch::clear() {
    if (fd_ < 0) return;
    std::lock_guard guard(mutex_);
    for (const auto& [folder, wd] : watches_) ::inotify_rm_watch(fd_, wd);
    watches_.clear();
}

std::vector<std::string> FolderWatch::folders() const {
    std::lock_guard guard(mutex_);
    std::vector<std::string> found;
    for (const auto& [folder, wd] : watches_) found.push_back(folder);
    return found;
}

void FolderWatch::drain() {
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
            const auto watched = std::find_if(watches_.begin(), watches_.end(),
                                              [event](const auto& entry) { return entry.second == event->wd; });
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
