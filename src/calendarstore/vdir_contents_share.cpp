#include "calendarstore/vdir_contents_share.h"

namespace perchlight {

VdirContentsShare& VdirContentsShare::shared() {
    static VdirContentsShare share;
    return share;
}

void VdirContentsShare::dropExpiredLocked(Clock::time_point now) {
    while (!added_.empty() && now - added_.front().first >= lifetime_) {
        const auto found = entries_.find(added_.front().second);
        // A newer entry of the same path has its own place further on.
        if (found != entries_.end() && found->second.at == added_.front().first) entries_.erase(found);
        added_.pop_front();
    }
}

std::optional<ICalendarContents> VdirContentsShare::find(const std::string& path, const VdirFileStamp& stamp) {
    std::lock_guard guard(mutex_);
    dropExpiredLocked(Clock::now());
    const auto found = entries_.find(path);
    if (found == entries_.end() || !(found->second.stamp == stamp)) return std::nullopt;
    return found->second.contents;
}

void VdirContentsShare::remember(const std::string& path, const VdirFileStamp& stamp, ICalendarContents contents) {
    const Clock::time_point now = Clock::now();
    std::lock_guard guard(mutex_);
    dropExpiredLocked(now);
    // A folder larger than the limit is read file by file by each store.
    if (entries_.size() >= limit_ && !entries_.count(path)) return;
    entries_[path] = Entry{stamp, contents, now};
    added_.emplace_back(now, path);
}

void VdirContentsShare::forget() {
    std::lock_guard guard(mutex_);
    entries_.clear();
    added_.clear();
}

std::size_t VdirContentsShare::size() const {
    std::lock_guard guard(mutex_);
    return entries_.size();
}

}  // namespace perchlight
