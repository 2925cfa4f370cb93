#pragma once

#include <cstddef>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "calendarstore/ical_todos.h"
#include "calendarstore/vdir_folder.h"
#include "core/cancellation.h"

namespace perchlight {

// What the reads of one store made of each `.ics` file of the calendar
// folder, kept while the file is the same version (device, inode, size,
// modification time in nanoseconds): a read after no change lists and
// `lstat`s the folder but opens no file and parses nothing, and a changed
// file is read alone. Used by one thread at a time (the store's queue).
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
        bool seen = false;
    };
    // Parses a file that may be of the kind; none when it is not.
    using Parse = std::function<std::optional<Parsed>(const std::string& collectionID, const VdirItemFile& file)>;
    using IsOfKind = bool (*)(const ICalendarContents&);

    // Starts a read. `settings` is what a parse depends on beside the file
    // (the range, the zone): when they changed since the last read, no kept
    // parse counts.
    void beginRead(std::string settings) {
        if (settings != settings_) {
            for (auto& [path, file] : files_) {
                file.isParsed = false;
                file.parsed.reset();
            }
            settings_ = std::move(settings);
        }
        for (auto& [path, file] : files_) file.seen = false;
    }

    // The collection's files in the folder's order, each as read now or as
    // kept. With a `parse`, a file `isOfKind` says may be of the kind is
    // parsed (once a version); without one only what kinds it holds is kept.
    // A read cancelled midway keeps nothing of the file it was parsing.
    std::vector<const File*> collection(const VdirFolder& folder, const std::string& collectionID, const Parse* parse,
                                        IsOfKind isOfKind, const CancellationToken& cancellation) {
        const std::vector<VdirItemEntry> entries = folder.itemEntries(collectionID);
        std::vector<const File*> found(entries.size(), nullptr);
        std::vector<std::string> stale;
        std::map<std::string, std::size_t> slotOf;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const auto kept = files_.find(pathOf(collectionID, entries[i].name));
            if (kept != files_.end() && kept->second.stamp == entries[i].stamp && !kept->second.isRacy &&
                (!parse || kept->second.isParsed)) {
                kept->second.seen = true;
                found[i] = &kept->second;
            } else {
                stale.push_back(entries[i].name);
                slotOf[entries[i].name] = i;
            }
        }
        if (!stale.empty()) {
            const std::timespec racyFrom = racyTimesFrom();
            folder.readItems(collectionID, stale, [&](const VdirItemFile& item) {
                if (cancellation.isCancelled()) return false;
                ++filesRead_;
                File file;
                // The stamp of the version read, which may be newer than the
                // listing's: the next read then finds it unchanged.
                file.stamp = item.stamp;
                file.isRacy = !(item.stamp.modified.tv_sec < racyFrom.tv_sec ||
                                (item.stamp.modified.tv_sec == racyFrom.tv_sec &&
                                 item.stamp.modified.tv_nsec < racyFrom.tv_nsec));
                file.contents = icalendarContents(item.text);
                file.seen = true;
                if (parse) {
                    file.isParsed = true;
                    if (isOfKind(file.contents)) {
                        ++filesParsed_;
                        file.parsed = (*parse)(collectionID, item);
                        if (cancellation.isCancelled()) return false;
                    }
                }
                File& stored = files_[pathOf(collectionID, item.name)] = std::move(file);
                found[slotOf[item.name]] = &stored;
                return true;
            });
        }
        std::erase(found, nullptr);  // gone or unreadable since the listing
        return found;
    }

    // Forgets the files this read did not meet: deleted, or in a folder gone.
    void endRead() {
        std::erase_if(files_, [](const auto& entry) { return !entry.second.seen; });
    }

    // Files opened and files parsed over the cache's life.
    std::size_t filesRead() const { return filesRead_; }
    std::size_t filesParsed() const { return filesParsed_; }
    std::size_t size() const { return files_.size(); }

private:
    // Times from here on may still be given to another write: two seconds
    // back, as some file systems keep times to two seconds.
    static std::timespec racyTimesFrom() {
        std::timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        now.tv_sec -= 2;
        return now;
    }

    static std::string pathOf(const std::string& collectionID, const std::string& name) {
        return collectionID + "/" + name;
    }

    std::string settings_;
    std::map<std::string, File> files_;
    std::size_t filesRead_ = 0;
    std::size_t filesParsed_ = 0;
};

}  // namespace perchlight
