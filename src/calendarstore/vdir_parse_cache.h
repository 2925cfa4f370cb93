#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "calendardata/ical_todos.h"
#include "calendarstore/vdir_contents_share.h"
#include "calendarstore/vdir_folder.h"
#include "calendarstore/vdir_item_reads.h"
#include "core/cancellation.h"

namespace perchlight {

// What the reads of one store made of each `.ics` file of the calendar
// folder, kept while the file is the same version (device, inode, size,
// modification time in nanoseconds): a read after no change lists and
// `lstat`s the folder but opens no file and parses nothing, and a changed
// file is read alone. Used by one thread at a time (the store's queue); the
// files a read opens are read and parsed on up to `readThreads()` threads,
// so a `Parse` must allow calls from several threads at once.
template <typename Parsed>
class VdirParseCache {
public:
    struct File {
        VdirFileStamp stamp;
        // Read while its time was still the current one: another write in
        // the same tick of the file system's clock would keep the stamp, so
        // it is read again next time.
        bool isRacy = false;
        ICalendarContents contents;
        bool isParsed = false;
        std::optional<Parsed> parsed;  // none: not of the kind, or unreadable
        std::uint64_t seenIn = 0;  // the read that last met it
    };
    // Parses a file that may be of the kind; none when it is not. `contents`
    // is what the scan of its text found (a parse may be spared by it).
    using Parse = std::function<std::optional<Parsed>(const std::string& collectionID, const VdirItemFile& file,
                                                      const ICalendarContents& contents)>;
    using IsOfKind = bool (*)(const ICalendarContents&);

    // Starts a read. `settings` is what a parse depends on beside the file
    // (the range, the zone): when they changed since the last read, no kept
    // parse counts.
    void beginRead(std::string settings) {
        ++read_;
        // Texts handed over at the last refresh that nobody took go now.
        if (contents_) contents_->dropExpired();
        if (settings == settings_) return;
        for (auto& [id, kept] : collections_) {
            kept.lastItems.reset();
            for (auto& [name, file] : kept.files) {
                file.isParsed = false;
                file.parsed.reset();
            }
        }
        settings_ = std::move(settings);
    }

    // The collection's files in the folder's order, each as read now or as
    // kept. With a `parse`, a file `isOfKind` says may be of the kind is
    // parsed (once a version); without one only what kinds it holds is kept.
    // A read cancelled midway keeps nothing of the file it was parsing.
    std::vector<const File*> collection(const VdirFolder& folder, const std::string& collectionID, const Parse* parse,
                                        IsOfKind isOfKind, const CancellationToken& cancellation) {
        return collection(folder, collectionID, folder.itemEntries(collectionID), parse, isOfKind, cancellation);
    }

    // The same, for the items a listing of the folder found. Items the last
    // read of the collection was handed as they are (a listing brought up
    // to date shares the items of every collection that did not change)
    // give what that read found, with no file looked at.
    const std::vector<const File*>& collection(const VdirFolder& folder, const std::string& collectionID,
                                               const VdirFolderListing::Items& items, const Parse* parse,
                                               IsOfKind isOfKind, const CancellationToken& cancellation) {
        Collection& kept = collections_[collectionID];
        if (kept.lastItems && kept.lastItems == items && kept.lastParsed == (parse != nullptr) && !kept.anyRacy) {
            kept.seenIn = read_;
            return kept.lastFound;
        }
        kept.lastItems.reset();
        kept.lastFound = collection(folder, collectionID, *items, parse, isOfKind, cancellation);
        if (!cancellation.isCancelled()) {
            kept.lastItems = items;
            kept.lastParsed = parse != nullptr;
            kept.anyRacy = std::any_of(kept.lastFound.begin(), kept.lastFound.end(),
                                       [](const File* file) { return file->isRacy; });
        }
        return kept.lastFound;
    }

    // The same, for the items a listing of the folder found.
    std::vector<const File*> collection(const VdirFolder& folder, const std::string& collectionID,
                                        const std::vector<VdirItemEntry>& entries, const Parse* parse,
                                        IsOfKind isOfKind, const CancellationToken& cancellation) {
        Collection& kept = collections_[collectionID];
        kept.seenIn = read_;
        std::vector<const File*> found(entries.size(), nullptr);
        std::vector<std::string> stale;
        std::vector<std::size_t> staleSlots;
        std::vector<VdirFileStamp> staleStamps;  // as listed: a file read is not asked for its own
        std::size_t met = 0;
        const std::string collectionPath = folder.root() + "/" + collectionID + "/";
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const auto file = kept.files.find(entries[i].name);
            if (file != kept.files.end() && file->second.stamp == entries[i].stamp && !file->second.isRacy &&
                (!parse || file->second.isParsed)) {
                file->second.seenIn = read_;
                found[i] = &file->second;
                ++met;
            } else {
                // What the other store's read found of it is asked just
                // before the file would be opened, when it knows the most.
                stale.push_back(entries[i].name);
                staleSlots.push_back(i);
                staleStamps.push_back(entries[i].stamp);
            }
        }
        if (!stale.empty()) {
            const std::timespec racyFrom = racyTimesFrom();
            const auto isRacy = [&racyFrom](const VdirFileStamp& stamp) {
                return !(stamp.modified.tv_sec < racyFrom.tv_sec ||
                         (stamp.modified.tv_sec == racyFrom.tv_sec && stamp.modified.tv_nsec < racyFrom.tv_nsec));
            };
            // Made on the threads that read the files; kept here, in the
            // folder's order, whatever order they were read in.
            std::vector<std::optional<File>> made(stale.size());
            std::atomic<std::size_t> opened = 0;
            std::atomic<std::size_t> parsed = 0;
            std::atomic<std::size_t> taken = 0;
            // What a file's text (read here, or handed over) makes; false
            // when the read was cancelled meanwhile.
            const auto makeFile = [&](std::size_t place, const VdirItemFile& item, const ICalendarContents& contents) {
                File file;
                // The listing's stamp: the text read is of that version or a
                // later one, whose own stamp the next listing shows and reads.
                file.stamp = item.stamp;
                file.isRacy = isRacy(item.stamp);
                file.contents = contents;
                file.seenIn = read_;
                if (parse) {
                    file.isParsed = true;
                    if (isOfKind(file.contents)) {
                        ++parsed;
                        file.parsed = (*parse)(collectionID, item, file.contents);
                        if (cancellation.isCancelled()) return false;
                    }
                }
                made[place] = std::move(file);
                return true;
            };
            const std::size_t threads = stale.size() >= fewestFilesForASecondThread_ ? readThreads_ : 1;
            readItemsOnThreads(
                folder, collectionID, stale, threads,
                [&](std::size_t place, VdirItemFile& item) {
                    if (cancellation.isCancelled()) return false;
                    ++opened;
                    const ICalendarContents contents = icalendarContents(item.text);
                    if (contents_ && !isRacy(item.stamp)) {
                        // A file of the other store's kind is handed over to it:
                        // its text is not parsed here.
                        const bool forOthers = !isOfKind(contents) && (contents.event || contents.todo);
                        contents_->remember(collectionPath + item.name, item.stamp, contents,
                                            forOthers ? &item.text : nullptr);
                    }
                    return makeFile(place, item, contents);
                },
                [&](std::size_t place) {
                    // The other store's read may have told its kind, or handed
                    // over the text it read.
                    if (!contents_) return false;
                    const VdirItemEntry& entry = entries[staleSlots[place]];
                    std::optional<std::string> text;
                    const auto known =
                        contents_->find(collectionPath + entry.name, entry.stamp, parse ? isOfKind : nullptr, text);
                    if (!known) return false;
                    if (!parse || !isOfKind(*known)) {
                        // Its kind is all this read needs.
                        File told;
                        told.stamp = entry.stamp;
                        told.contents = *known;
                        told.isParsed = parse != nullptr;
                        told.seenIn = read_;
                        made[place] = std::move(told);
                        return true;
                    }
                    if (!text) return false;
                    ++taken;
                    // Cancelled meanwhile, the place stays empty as an unread file's does.
                    makeFile(place, VdirItemFile{entry.name, std::move(*text), entry.stamp}, *known);
                    return true;
                },
                readsFromTheEnd_, &staleStamps);
            textsTaken_ += taken;
            filesRead_ += opened;
            filesParsed_ += parsed;
            for (std::size_t i = 0; i < stale.size(); ++i) {
                if (!made[i]) continue;
                File& stored = kept.files.insert_or_assign(stale[i], std::move(*made[i])).first->second;
                found[staleSlots[i]] = &stored;
                ++met;
            }
        }
        // Names are unique in a folder: anything kept beyond what this read
        // met was deleted (or could not be read), and goes.
        if (kept.files.size() > met && !cancellation.isCancelled())
            std::erase_if(kept.files, [this](const auto& entry) { return entry.second.seenIn != read_; });
        std::erase(found, nullptr);  // gone or unreadable since the listing
        return found;
    }

    // Forgets the collections this read did not meet: deleted, or in a
    // folder gone.
    void endRead() {
        std::erase_if(collections_, [this](const auto& entry) { return entry.second.seenIn != read_; });
    }

    // How many threads a read's files are read on at most (by default
    // `folderReadThreads()`); what a read finds does not depend on it.
    // Below `fewestFilesForASecondThread` files to read, a collection is read
    // on this thread alone: a second thread's share of the kernel's file
    // calls on one folder, and of the allocator, cost a read of some thousand
    // files a fifth more CPU for a sixth less wall time (7,000 files over
    // eight collections, each store on its own queue: one thread a store
    // 100 ms and 162 ms of CPU, two 85 ms and 200 ms).
    static constexpr std::size_t usualFewestFilesForASecondThread = 2048;
    void setReadThreads(std::size_t threads,
                        std::size_t fewestFilesForASecondThread = usualFewestFilesForASecondThread) {
        readThreads_ = std::max<std::size_t>(threads, 1);
        fewestFilesForASecondThread_ = fewestFilesForASecondThread;
    }
    std::size_t readThreads() const { return readThreads_; }

    // Whether a collection's unread files are opened from its last one: the
    // reminders' read goes against the calendar's, so where both meet files
    // of one collection at once, each finds the other's kinds from midway.
    void setReadsFromTheEnd(bool fromTheEnd) { readsFromTheEnd_ = fromTheEnd; }

    // Where the kinds of files read by this cache and by others meet; none
    // to keep to this cache's own reads.
    void useContentsShare(VdirContentsShare* share) { contents_ = share; }

    // Files opened, files parsed, and texts another read handed over
    // (parsed, not opened) over the cache's life.
    std::size_t filesRead() const { return filesRead_; }
    std::size_t filesParsed() const { return filesParsed_; }
    std::size_t textsTaken() const { return textsTaken_; }
    std::size_t size() const {
        std::size_t files = 0;
        for (const auto& [id, kept] : collections_) files += kept.files.size();
        return files;
    }

private:
    // Times from here on may still be given to another write: two seconds
    // back, as some file systems keep times to two seconds.
    static std::timespec racyTimesFrom() {
        std::timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        now.tv_sec -= 2;
        return now;
    }

    struct Collection {
        // By item name; nodes stay put, so the files a read hands out stay
        // valid while others are added.
        std::unordered_map<std::string, File> files;
        std::uint64_t seenIn = 0;
        // What the last read of these very items found.
        VdirFolderListing::Items lastItems;
        std::vector<const File*> lastFound;
        bool lastParsed = false;
        bool anyRacy = false;  // then its files are looked at again
    };

    VdirContentsShare* contents_ = &VdirContentsShare::shared();
    std::size_t readThreads_ = folderReadThreads();
    std::size_t fewestFilesForASecondThread_ = usualFewestFilesForASecondThread;
    bool readsFromTheEnd_ = false;
    std::string settings_;
    std::uint64_t read_ = 0;
    std::unordered_map<std::string, Collection> collections_;
    std::size_t filesRead_ = 0;
    std::size_t filesParsed_ = 0;
    std::size_t textsTaken_ = 0;
};

}  // namespace perchlight
