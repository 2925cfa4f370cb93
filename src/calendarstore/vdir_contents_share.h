#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "calendarstore/ical_todos.h"
#include "calendarstore/vdir_folder.h"

namespace perchlight {

// What kinds of components the files of the calendar folder hold, told once
// per version of a file for every store that reads it: the calendar's and
// the reminders' reads of a refresh each meet every file of the folder, and
// each needs no more than the kind of most of the other's files. A version
// is a file's stamp (device, inode, size, modification time in
// nanoseconds); only versions older than the file system's clock can tell
// apart are kept. Entries last `lifetime` (the reads of one refresh, side
// by side or one after the other), at most `limit` of them. Any thread:
// paths are spread over shards of their own lock, as a read's threads tell
// and ask on every file.
class VdirContentsShare {
public:
    using Clock = std::chrono::steady_clock;

    explicit VdirContentsShare(Clock::duration lifetime = std::chrono::seconds(30), std::size_t limit = 250000)
        : lifetime_(lifetime), shardLimit_((limit + shardCount - 1) / shardCount) {}

    // The one share of the process (both stores' reads meet there).
    static VdirContentsShare& shared();

    // The kinds of the file at `path` as this version was found, if known.
    std::optional<ICalendarContents> find(const std::string& path, const VdirFileStamp& stamp);
    void remember(const std::string& path, const VdirFileStamp& stamp, ICalendarContents contents);
    // Forgets everything, so that a measurement can start cold.
    void forget();
    std::size_t size() const;

private:
    struct Entry {
        VdirFileStamp stamp;
        ICalendarContents contents;
        Clock::time_point at;
    };
    // Each on cache lines of its own: threads telling and asking about
    // different shards do not contend for one line.
    struct alignas(64) Shard {
        mutable std::mutex mutex;
        std::unordered_map<std::string, Entry> entries;
        std::deque<std::pair<Clock::time_point, std::string>> added;  // oldest first
    };
    static constexpr std::size_t shardCount = 16;
    Shard& shardOf(const std::string& path);
    void dropExpiredLocked(Shard& shard, Clock::time_point now);

    const Clock::duration lifetime_;
    const std::size_t shardLimit_;
    std::array<Shard, shardCount> shards_;
};

}  // namespace perchlight
