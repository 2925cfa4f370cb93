#include "calendarstore/vdir_contents_share.h"

#include <functional>

namespace perchlight {

VdirContentsShare& VdirContentsShare::shared() {
    static VdirContentsShare share;
    return share;
}

VdirContentsShare::Shard& VdirContentsShare::shardOf(const std::string& path) {
    return shards_[std::hash<std::string>{}(path) % shardCount];
}

void VdirContentsShare::dropExpiredLocked(Shard& shard, Clock::time_point now) {
    while (!shard.added.empty() && now - shard.added.front().first >= lifetime_) {
        const auto found = shard.entries.find(shard.added.front().second);
        // A newer entry of the same path has its own place further on.
        if (found != shard.entries.end() && found->second.at == shard.added.front().first) shard.entries.erase(found);
        shard.added.pop_front();
    }
}

std::optional<ICalendarContents> VdirContentsShare::find(const std::string& path, const VdirFileStamp& stamp) {
    Shard& shard = shardOf(path);
    const Clock::time_point now = Clock::now();
    std::lock_guard guard(shard.mutex);
    dropExpiredLocked(shard, now);
    const auto found = shard.entries.find(path);
    if (found == shard.entries.end() || !(found->second.stamp == stamp)) return std::nullopt;
    return found->second.contents;
}

void VdirContentsShare::remember(const std::string& path, const VdirFileStamp& stamp, ICalendarContents contents) {
    Shard& shard = shardOf(path);
    const Clock::time_point now = Clock::now();
    std::lock_guard guard(shard.mutex);
    dropExpiredLocked(shard, now);
    // A folder larger than the limit is read file by file by each store.
    const auto found = shard.entries.find(path);
    if (found != shard.entries.end()) {
        found->second = Entry{stamp, contents, now};
    } else {
        if (shard.entries.size() >= shardLimit_) return;
        shard.entries.emplace(path, Entry{stamp, contents, now});
    }
    shard.added.emplace_back(now, path);
}

void VdirContentsShare::forget() {
    for (Shard& shard : shards_) {
        std::lock_guard guard(shard.mutex);
        shard.entries.clear();
        shard.added.clear();
    }
}

std::size_t VdirContentsShare::size() const {
    std::size_t total = 0;
    for (const Shard& shard : shards_) {
        std::lock_guard guard(shard.mutex);
        total += shard.entries.size();
    }
    return total;
}

}  // namespace perchlight
