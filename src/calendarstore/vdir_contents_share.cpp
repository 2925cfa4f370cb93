/*
 * Keeps what was found in a file under its path and stamp for a limited time, so that a later
 * lookup with an equal stamp gets it without opening the file. Paths are spread over shards, each
 * with its own lock, entries and queue of times, while one atomic count of text bytes spans them
 * all. `remember` stores the contents and, if the budget allows, the text; the longer `find` hands
 * that text over once or drops it.
 */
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

// The caller holds the shard's mutex. The size is taken off the shared count while the text still
// exists to give it.
void VdirContentsShare::dropTextLocked(Entry& entry) {
    if (!entry.text) return;
    textBytes_.fetch_sub(entry.text->size(), std::memory_order_relaxed);
    entry.text.reset();
}

void VdirContentsShare::dropExpiredLocked(Shard& shard, Clock::time_point now) {
    while (!shard.added.empty() && now - shard.added.front().first >= lifetime_) {
        // With a lifetime of 10 s, a path stored at 0 s and replaced at 4 s has two places: at 10
        // s the first is popped, but the entry, whose `at` is 4 s, stays until 14 s.
        const auto found = shard.entries.find(shard.added.front().second);
        // A newer entry of the same path has its own place further on.
        if (found != shard.entries.end() && found->second.at == shard.added.front().first) {
            dropTextLocked(found->second);
            shard.entries.erase(found);
        }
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

std::optional<ICalendarContents> VdirContentsShare::find(const std::string& path, const VdirFileStamp& stamp,
                                                         Kind parses, std::optional<std::string>& text) {
    text.reset();
    Shard& shard = shardOf(path);
    const Clock::time_point now = Clock::now();
    std::lock_guard guard(shard.mutex);
    dropExpiredLocked(shard, now);
    const auto found = shard.entries.find(path);
    if (found == shard.entries.end() || !(found->second.stamp == stamp)) return std::nullopt;
    Entry& entry = found->second;
    if (entry.text && parses && parses(entry.contents)) {
        // Counted off before the move, after which the string's size no longer tells what was
        // reserved.
        textBytes_.fetch_sub(entry.text->size(), std::memory_order_relaxed);
        text = std::move(*entry.text);
        entry.text.reset();
    } else {
        dropTextLocked(entry);
    }
    return entry.contents;
}

void VdirContentsShare::remember(const std::string& path, const VdirFileStamp& stamp, ICalendarContents contents,
                                 std::string* offered) {
    Shard& shard = shardOf(path);
    const Clock::time_point now = Clock::now();
    std::lock_guard guard(shard.mutex);
    dropExpiredLocked(shard, now);
    // A folder larger than the limit is read file by file by each store.
    auto found = shard.entries.find(path);
    if (found != shard.entries.end() && found->second.stamp == stamp) {
        // Told again: the read a text was kept for read the file itself. The
        // entry keeps its time (and its place among those to expire).
        dropTextLocked(found->second);
        return;
    }
    if (found != shard.entries.end()) {
        dropTextLocked(found->second);
        found->second = Entry{stamp, contents, now, nullptr};
    } else {
        // A full shard turns new paths away instead of evicting; replacing a known path adds no
        // entry and needs no room.
        if (shard.entries.size() >= shardLimit_) return;
        found = shard.entries.emplace(path, Entry{stamp, contents, now, nullptr}).first;
    }
    shard.added.emplace_back(now, path);
    if (!offered) return;
    // Reserved before it is kept, so that shards keeping texts at once never
    // hold more than the budget between them.
    const std::size_t bytes = offered->size();
    std::size_t held = textBytes_.load(std::memory_order_relaxed);
    do {
        // Subtracting after the first test keeps the unsigned sum from wrapping. With a budget of
        // 100 and 70 held, 40 bytes fail (70 > 60): the entry stays without a text and `offered`
        // is left unmoved.
        if (bytes > textBudget_ || held > textBudget_ - bytes) return;
    } while (!textBytes_.compare_exchange_weak(held, held + bytes, std::memory_order_relaxed));
    found->second.text = std::make_unique<std::string>(std::move(*offered));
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
        // Clearing the entries alone would leave their bytes counted and shrink the budget for
        // good.
        for (auto& [path, entry] : shard.entries) dropTextLocked(entry);
        shard.entries.clear();
        shard.added.clear();
    }
}

// Shards are locked in turn, so the sum may match no single moment; expired entries not yet
// dropped count too.
std::size_t VdirContentsShare::size() const {
    std::size_t total = 0;
    for (const Shard& shard : shards_) {
        std::lock_guard guard(shard.mutex);
        total += shard.entries.size();
    }
    return total;
}

}  // namespace perchlight
