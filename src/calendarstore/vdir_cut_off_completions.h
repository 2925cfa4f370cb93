#pragma once

#include <optional>
#include <string>
#include <vector>

#include "calendardata/ical_todos.h"
#include "calendarstore/vdir_folder.h"
#include "core/cancellation.h"
#include "core/date.h"

namespace perchlight {

// A to-do file of a collection as the folder's stores read it, with the
// UIDs its next copy may have when it is open and repeats. Any thread.
std::optional<ParsedTodo> readVdirTodo(const std::string& collectionID, const VdirItemFile& file,
                                       const std::string& localZone);

// Finishes the completions of repeating to-dos that were cut off between
// their two renames (the copy in place, the original not yet completed):
// every later date of such a series stands in both files, for every program
// that reads the folder. `todos` are one collection's to-dos as a read
// found them. Where an open original has its own next copy beside it (a
// to-do under one of its `nextUIDs`), the original is completed as that
// completion would have done it, at `now`, and the copy is kept as it
// stands: the order the completion itself keeps, copy first. Nothing else
// is written: the original is read again, and written only while it is
// that version, still open, and still the copy's own (its UID and the
// occurrence it stands for give the copy's UID), so a repair cut off is
// simply done again by the next read. The list's turn (vdir_list_turns.h)
// is held meanwhile, so of two stores repairing at once the second reads
// what the first wrote; a file another program changed while it was
// written is read again (a few times at most). Each one finished and each
// failure is logged. Answers each such original as it now reads wherever
// that differs from `todos`: completed here, by the other store or by
// another program. On the folder's writing thread (a store's queue);
// blocking.
std::vector<ParsedTodo> finishCutOffCompletions(const VdirFolder& folder, const std::string& collectionID,
                                                const std::vector<ParsedTodo>& todos, const std::string& localZone,
                                                Date now, const CancellationToken& cancellation = {});

// The same for every collection of a listing that may hold such a copy
// (mayNameSeriesCopy), each read for it: for a reader that does not read
// to-dos otherwise (the calendar's store at its start).
void finishCutOffCompletionsIn(const VdirFolder& folder, const VdirFolderListing& listing, const std::string& localZone,
                               Date now, const CancellationToken& cancellation);

}  // namespace perchlight
