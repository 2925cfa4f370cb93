#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "calendardata/ical_todos.h"
#include "calendarstore/vdir_folder.h"

namespace perchlight {

// What kinds of components the files of the calendar folder hold, told once
// per version of a file for every store that reads it: the calendar's and
// the reminders' reads of a refresh each meet every file of the folder, and
// each needs no more than the kind of most of the other's files. A version
// is a file's stamp (device, inode, size, modification time in
// nanoseconds); only versions older than the file system's clock can tell
// apart are kept. Entries last `lifetime` (the reads of one refresh, side
// by side or one after the other), at most `limit` of them.
//
// The read that first tells a version may also hand over its text, when
// the file is of the other store's kind: the other read, reaching the file
// later, parses that text instead of opening the file again. A text is
// taken once (then it is gone), only for the very version it was read as,
// and dropped with its entry or when the same version is told again (the
// one that would have taken it read the file itself). Texts held at once
// stay within `textBudget` bytes; what does not fit is not kept, and its
// file is simply opened again. Nobody waits for a text: one not there yet
// is read from the file.
//
// Any thread: paths are spread over shards of their own lock, as a read's
// threads tell and ask on every file; no lock is held beyond moving a text.
class VdirContentsShare {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::size_t defaultTextBudget = 4 * 1024 * 1024;

    explicit VdirContentsShare(Clock::duration lifetime = std::chrono::seconds(30), std::size_t limit = 250000,
                               std::size_t textBudget = defaultTextBudget)
        : lifetime_(lifetime), shardLimit_((limit + shardCount - 1) / shardCount), textBudget_(textBudget) {}

    // The one share of the process (both stores' reads meet there).
    static VdirContentsShare& shared();

    using Kind = bool (*)(const ICalendarContents&);

    // The kinds of the file at `path` as this version was found, if known.
    std::optional<ICalendarContents> find(const std::string& path, const VdirFileStamp& stamp);
    // The same, asked by a read that parses the files `parses` accepts (none:
    // it parses none): the text handed over for such a file is taken into
    // `text`, left empty when there is none; a text held for a file it does
    // not parse is dropped, as it was kept for this read alone.
    std::optional<ICalendarContents> find(const std::string& path, const VdirFileStamp& stamp, Kind parses,
                                          std::optional<std::string>& text);
    // Tells the kinds of a version. `offered`, when given, is that version's
    // text for whoever reads the file next: it is moved from only when it is
    // kept (this version was not told before, and it fits the budget).
    void remember(const std::string& path, const VdirFileStamp& stamp, ICalendarContents contents,
                  std::string* offered = nullptr);
    // Drops what outlived its time in every shard, texts with it (a share
    // otherwise drops a shard's only when the shard is next used).
    void dropExpired();
    // Forgets everything, so that a measurement can start cold.
    void forget();
    std::size_t size() const;
    // The bytes of the texts held now.
    std::size_t textBytes() const { return textBytes_.load(std::memory_order_relaxed); }

private:
    struct Entry {
        VdirFileStamp stamp;
        ICalendarContents contents;
        Clock::time_point at;
        std::unique_ptr<std::string> text;  // handed over; none for most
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
    void dropTextLocked(Entry& entry);

    const Clock::duration lifetime_;
    const std::size_t shardLimit_;
    const std::size_t textBudget_;
    std::atomic<std::size_t> textBytes_ = 0;
    std::array<Shard, shardCount> shards_;
};

}  // namespace perchlight
