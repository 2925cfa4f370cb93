#include "calendarstore/vdir_item_reads.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include <pthread.h>

#include "calendarstore/calendarstore_log.h"
#include "platform/file_descriptor.h"
#include "platform/thread_name.h"

namespace perchlight {

namespace {

// Below this many files a thread, starting it (and the memory it allocates
// from an arena of its own) costs more than it saves: a folder of some
// hundred files reads faster on one thread.
constexpr std::size_t fewestItemsPerThread = 128;
constexpr std::size_t mostReadThreads = 4;
// A third and fourth thread cost a read more CPU (contention in the
// kernel's file calls and the allocator's arenas) than the wall time they
// save on a collection of some thousand files: at 7,000 files over eight
// collections, four threads a read took 75 ms and 270 ms of CPU, two 100 ms
// and 235 ms, one 150 ms and 225 ms. A collection this big keeps a user
// waiting long enough that they pay.
constexpr std::size_t fewestItemsForMoreThanTwoThreads = 4096;
constexpr std::size_t mostItemsPerBatch = 64;

// The collection's folder, opened when a batch first needs it and then
// shared by every batch and thread of one read.
class ItemReadsFolder {
public:
    ItemReadsFolder(const VdirFolder& folder, const std::string& collectionID)
        : folder_(folder), collectionID_(collectionID) {}
    // The open folder; -1 when it cannot be opened.
    int get() {
        std::call_once(opened_, [this] { descriptor_ = folder_.openCollection(collectionID_); });
        return descriptor_.valid() ? descriptor_.get() : -1;
    }

private:
    const VdirFolder& folder_;
    const std::string& collectionID_;
    std::once_flag opened_;
    FileDescriptor descriptor_;
};

// Reads names[first, last), in order, until `each` or another thread says stop.
void readItemBatch(const VdirFolder& folder, ItemReadsFolder& opened, const std::vector<std::string>& names,
                   const std::vector<VdirFileStamp>* listed, std::size_t first, std::size_t last,
                   const std::function<bool(std::size_t, VdirItemFile&)>& each,
                   const std::function<bool(std::size_t)>& settled, std::atomic<bool>& stopped) {
    std::vector<std::string> batch;
    std::vector<VdirFileStamp> batchListed;
    batch.reserve(last - first);
    for (std::size_t i = first; i < last; ++i) {
        if (settled && settled(i)) continue;
        batch.push_back(names[i]);
        if (listed) batchListed.push_back((*listed)[i]);
    }
    if (batch.empty()) return;
    const int collectionFolder = opened.get();
    if (collectionFolder < 0) return;
    std::size_t next = first;  // the items come in the order asked for, some left out
    folder.readItemsIn(
        collectionFolder, batch,
        [&](VdirItemFile& item) {
            if (stopped.load(std::memory_order_relaxed)) return false;
            while (next < last && names[next] != item.name) ++next;
            if (next == last) return false;
            if (!each(next++, item)) {
                stopped = true;
                return false;
            }
            return true;
        },
        listed ? &batchListed : nullptr);
}

}  // namespace

std::size_t folderReadThreads() {
    const std::size_t cores = std::thread::hardware_concurrency();  // 0 when unknown
    return std::clamp<std::size_t>(cores, 1, mostReadThreads);
}

void readItemsOnThreads(const VdirFolder& folder, const std::string& collectionID,
                        const std::vector<std::string>& names, std::size_t threads,
                        const std::function<bool(std::size_t place, VdirItemFile& item)>& each,
                        const std::function<bool(std::size_t place)>& settled, bool fromTheEnd,
                        const std::vector<VdirFileStamp>* listed) {
    std::atomic<bool> stopped = false;
    ItemReadsFolder opened(folder, collectionID);
    // The batch `offset` places from the start, or from the end.
    const auto readBatchAt = [&](std::size_t offset, std::size_t batch) {
        const std::size_t last = fromTheEnd ? names.size() - offset : std::min(offset + batch, names.size());
        const std::size_t first = fromTheEnd ? (last > batch ? last - batch : 0) : offset;
        readItemBatch(folder, opened, names, listed, first, last, each, settled, stopped);
    };
    const std::size_t useful = std::min({threads, names.size() / fewestItemsPerThread,
                                         names.size() >= fewestItemsForMoreThanTwoThreads ? threads : std::size_t{2}});
    if (useful <= 1) {
        // In batches all the same, so that what is settled is asked late.
        const std::size_t batch = settled ? mostItemsPerBatch : std::max<std::size_t>(names.size(), 1);
        for (std::size_t offset = 0; offset < names.size() && !stopped.load(std::memory_order_relaxed); offset += batch)
            readBatchAt(offset, batch);
        return;
    }
    // Batches small enough that the threads end close together, big enough
    // that each opens the collection's folder rarely.
    const std::size_t batch = std::clamp<std::size_t>(names.size() / (useful * 8), 1, mostItemsPerBatch);
    std::atomic<std::size_t> nextBatch = 0;
    std::mutex failureMutex;
    std::exception_ptr failure;
    const auto work = [&] {
        try {
            while (!stopped.load(std::memory_order_relaxed)) {
                const std::size_t offset = nextBatch.fetch_add(batch);
                if (offset >= names.size()) return;
                readBatchAt(offset, batch);
            }
        } catch (...) {
            stopped = true;
            std::lock_guard lock(failureMutex);
            if (!failure) failure = std::current_exception();
        }
    };
    // A helper shows as its store's queue with "-rd" ("pl-vdir-rem-rd"), not
    // as the queue itself, whose name it would inherit.
    char queueName[16] = {};
    pthread_getname_np(pthread_self(), queueName, sizeof queueName);
    const std::string helperName = std::string(queueName) + "-rd";
    const auto helperWork = [&work, &helperName] {
        nameThread(pthread_self(), helperName);
        work();
    };
    std::vector<std::thread> helpers;
    helpers.reserve(useful - 1);
    for (std::size_t i = 1; i < useful; ++i) {
        try {
            helpers.emplace_back(helperWork);
        } catch (const std::system_error& error) {
            // The threads made so far (this one at least) read every file.
            qCDebug(calendarStoreLog()) << "reading the folder on fewer threads:" << error.what();
            break;
        }
    }
    work();
    for (std::thread& helper : helpers) helper.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace perchlight
