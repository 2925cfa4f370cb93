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

void VdirContentsShare::dropTextLocked(Entry& entry) {
    if (!entry.text) return;
    textBytes_.fetch_sub(entry.text->size(), std::memory_order_relaxed);
    entry.text.reset();
}

void VdirContentsShare::dropExpiredLocked(Shard& shard, Clock::time_point now) {
    while (!shard.added.empty() && now - shard.added.front().first >= lifetime_) {
        const auto found = shard.entries.find(shard.added.front().second);
        // A newer entry of the same path has its own place further on.
        if (found != shard.entries.end() && found->second.at == shard.added.front().first) {
            dropTextLocked(found->second);
            shard.entries.erase(found);
        }
        shard.added.pop_front();
    }
}

std::optional<ICalendarContents> VdirContentsShare::find(const std::string& path, const VdirFileStamp& stamp,
                                                         Kind parses) {
    Shard& shard = shardOf(path);
    const Clock::time_point now = Clock::now();
    std::lock_guard guard(shard.mutex);
    dropExpiredLocked(shard, now);
    const auto found = shard.entries.find(path);
    if (found == shard.entries.end() || !(found->second.stamp == stamp)) return std::nullopt;
    if (parses && found->second.text && !parses(found->second.contents)) dropTextLocked(found->second);
    return found->second.contents;
}

void VdirContentsShare::remember(const std::string& path, const VdirFileStamp& stamp, ICalendarContents contents,
                                 std::string* offered) {
    Shard& shard = shardOf(path);
    const Clock::time_point now = Clock::now();
    std::lock_guard guard(shard.mutex);
    dropExpiredLocked(shard, now);
    // A folder larger than the limit is read file by file by each store.
    auto found = shard.entries.find(path);
    const bool toldBefore = found != shard.entries.end() && found->second.stamp == stamp;
    if (found != shard.entries.end()) {
        // Told again, the version was read by the read a text was kept for.
        dropTextLocked(found->second);
        found->second = Entry{stamp, contents, now, nullptr};
    } else {
        if (shard.entries.size() >= shardLimit_) return;
        found = shard.entries.emplace(path, Entry{stamp, contents, now, nullptr}).first;
    }
    shard.added.emplace_back(now, path);
    if (!offered || toldBefore) return;
    // Reserved before it is kept, so that shards keeping texts at once never
    // hold more than the budget between them.
    const std::size_t bytes = offered->size();
    std::size_t held = textBytes_.load(std::memory_order_relaxed);
    do {
        if (bytes > textBudget_ || held > textBudget_ - bytes) return;
    } while (!textBytes_.compare_exchange_weak(held, held + bytes, std::memory_order_relaxed));
    found->second.text = std::make_unique<std::string>(std::move(*offered));
}

std::optional<std::string> VdirContentsShare::take(const std::string& path, const VdirFileStamp& stamp) {
    Shard& shard = shardOf(path);
    const Clock::time_point now = Clock::now();
    std::lock_guard guard(shard.mutex);
    dropExpiredLocked(shard, now);
    const auto found = shard.entries.find(path);
    if (found == shard.entries.end() || !found->second.text || !(found->second.stamp == stamp)) return std::nullopt;
    textBytes_.fetch_sub(found->second.text->size(), std::memory_order_relaxed);
    std::string text = std::move(*found->second.text);
    found->second.text.reset();
    return text;
}

void VdirContentsShare::dropExpired() {
    const Clock::time_point now = Clock::now();
    for (Shard& shard : shards_) {
        std::lock_guard guard(shard.mutex);
        dropExpiredLocked(shard, now);
    }
}

void VdirContentsShare::forget() {
    for (Shard& shard : shards_) {
        std::lock_guard guard(shard.mutex);
        for (auto& [path, entry] : shard.entries) dropTextLocked(entry);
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
