#include "platform/folder_watch.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/inotify.h>
#include <unistd.h>

#include <QSocketNotifier>

namespace perchlight {

namespace {

constexpr std::uint32_t folderEvents = IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                       IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// An event of the folder itself, or of an entry someone may read.
bool tells(const inotify_event& event) {
    if (event.len == 0) return true;
    const char* name = event.name;
    return name[0] != '\0' && name[0] != '.' && std::strchr(name, '/') == nullptr;
}

}  // namespace

FolderWatch::FolderWatch(QObject* parent) : QObject(parent) {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) return;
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
    }
}

std::vector<std::string> FolderWatch::folders() const {
    std::lock_guard guard(mutex_);
    std::vector<std::string> found;
    for (const auto& [folder, wd] : watches_) found.push_back(folder);
    return found;
}

void FolderWatch::drain() {
    alignas(inotify_event) char buffer[8192];
    bool any = false;
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->mask & IN_IGNORED) {
                // The folder went (or was unwatched): a later watch() adds it again.
                std::lock_guard guard(mutex_);
                std::erase_if(watches_, [event](const auto& entry) { return entry.second == event->wd; });
            } else if ((event->mask & IN_Q_OVERFLOW) || tells(*event)) {
                any = true;
            }
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    if (any) emit changed();
}

}  // namespace perchlight
