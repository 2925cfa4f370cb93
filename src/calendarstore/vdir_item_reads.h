#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "calendarstore/vdir_folder.h"

namespace perchlight {

// Reading many files of one collection on a few threads at once: a first
// read of a big folder is mostly parsing, file by file, each independent of
// the others.

// The most threads one read of many files uses: the machine's cores, at most
// four, so that the calendar's and the reminders' reads side by side leave
// cores to the rest of the desktop. At least one.
std::size_t folderReadThreads();

// Reads the named items of one collection as `VdirFolder::readItemsIn` does,
// on up to `threads` threads (this one among them) when there are enough
// names for it to pay (more than two only for thousands of names); fewer
// when the system refuses more. `each` hears every item read with its
// place in `names`, on the thread that read it (it may move the text away),
// at most once a place, and answers whether to go on: false stops every
// thread before its next file. `each` must allow calls from several threads
// at once. Returns once every thread is done; an exception `each` threw is
// thrown here, after the other threads stopped. `settled`, when given, is
// asked for each place just before its file would be opened, on the
// thread that would open it: true leaves the file unread (what it needs
// came meanwhile from elsewhere). `fromTheEnd` takes the last names first
// (each batch still in order), so that a read that goes the other way over
// the same names meets this one midway. `listed`, when given, holds a
// listing's stamp for each name (see `VdirFolder::readItemsIn`).
void readItemsOnThreads(const VdirFolder& folder, const std::string& collectionID,
                        const std::vector<std::string>& names, std::size_t threads,
                        const std::function<bool(std::size_t place, VdirItemFile& item)>& each,
                        const std::function<bool(std::size_t place)>& settled = {}, bool fromTheEnd = false,
                        const std::vector<VdirFileStamp>* listed = nullptr);

}  // namespace perchlight
