#include "calendarstore/vdir_cut_off_completions.h"

#include <algorithm>
#include <map>

#include "calendardata/series_next_uid.h"
#include "calendardata/todo_completion.h"
#include "calendarstore/calendarstore_log.h"
#include "calendarstore/vdir_list_turns.h"

namespace perchlight {

namespace {

// Reads of a file another program keeps changing while it is repaired:
// past these, the next read tries again.
constexpr int cutOffRepairAttempts = 3;

Date cutOffModifiedDate(const VdirFileStamp& stamp) {
    return Date::fromUnix(static_cast<double>(stamp.modified.tv_sec) + stamp.modified.tv_nsec / 1e9);
}

}  // namespace

std::optional<ParsedTodo> readVdirTodo(const std::string& collectionID, const VdirItemFile& file,
                                       const std::string& localZone) {
    auto todo =
        parseTodo(file.text, collectionID + "/" + file.name, collectionID, localZone, cutOffModifiedDate(file.stamp));
    if (todo && !todo->item.isCompleted && !todo->isCancelled)
        todo->nextUIDs = seriesNextUIDs(todo->uid, seriesOccurrenceText(file.text),
                                        todo->item.due ? std::optional(todo->item.due->date) : std::nullopt);
    return todo;
}

std::vector<ParsedTodo> finishCutOffCompletions(const VdirFolder& folder, const std::string& collectionID,
                                                const std::vector<ParsedTodo>& todos, const std::string& localZone,
                                                Date now, const CancellationToken& cancellation) {
    std::map<std::string, std::size_t> byUID;
    for (std::size_t i = 0; i < todos.size(); ++i) byUID.emplace(todos[i].uid, i);
    const std::string prefix = collectionID + "/";
    // Each open original beside its own next copy, with that copy's UID.
    std::vector<std::pair<const ParsedTodo*, std::string>> cutOff;
    for (const ParsedTodo& original : todos) {
        if (original.item.isCompleted || original.isCancelled || original.uid.empty()) continue;
        const auto copy = std::find_if(original.nextUIDs.begin(), original.nextUIDs.end(),
                                       [&](const std::string& uid) { return uid != original.uid && byUID.count(uid); });
        if (copy == original.nextUIDs.end()) continue;
        if (original.item.id.compare(0, prefix.size(), prefix) != 0) continue;
        cutOff.emplace_back(&original, *copy);
    }
    std::vector<ParsedTodo> nowRead;
    if (cutOff.empty()) return nowRead;
    // Whoever repairs the list second reads what the first one wrote.
    const auto turn = VdirListTurns::shared().take(folder.root(), collectionID, cancellation);
    if (!turn && cancellation.isCancelled()) return nowRead;
    for (const auto& [original, copy] : cutOff) {
        const std::string name = original->item.id.substr(prefix.size());
        // What is written is worked out from the file as it is now, and
        // written only while it stays so; a file changed meanwhile is read
        // again, so what is answered is what it holds.
        for (int attempt = 0; attempt < cutOffRepairAttempts; ++attempt) {
            const auto file = folder.item(collectionID, name);
            const auto current = file ? readVdirTodo(collectionID, *file, localZone) : std::nullopt;
            // Gone, or another to-do now: the listing's next look shows it.
            if (!current || current->uid != original->uid) break;
            if (current->item.isCompleted || current->isCancelled ||
                std::find(current->nextUIDs.begin(), current->nextUIDs.end(), copy) == current->nextUIDs.end()) {
                if (!(*current == *original)) nowRead.push_back(*current);
                break;
            }
            const TodoCompletion completion = completedTodoTexts(file->text, now, copy);
            if (!completion.texts || !completion.texts->next) {
                qCWarning(calendarStoreLog())
                    << "Reminder" << original->item.id.c_str()
                    << "stays open beside its next copy: its completion cannot be finished here";
                break;
            }
            const VdirFolder::WriteResult written =
                folder.replaceItem(collectionID, name, file->stamp, completion.texts->completed);
            if (written == VdirFolder::WriteResult::changed) continue;  // logged; read again
            if (written != VdirFolder::WriteResult::written) break;  // logged with its cause; the next read tries again
            qCInfo(calendarStoreLog()) << "Reminder" << original->item.id.c_str()
                                       << "completed: its completion was cut off after its next copy" << copy.c_str()
                                       << "was made";
            if (auto done = parseTodo(completion.texts->completed, original->item.id, collectionID, localZone, now))
                nowRead.push_back(std::move(*done));
            break;
        }
    }
    return nowRead;
}

void finishCutOffCompletionsIn(const VdirFolder& folder, const VdirFolderListing& listing, const std::string& localZone,
                               Date now, const CancellationToken& cancellation) {
    for (const auto& listed : listing.collections) {
        // Named, not bound: a lambda below captures the collection, and clang
        // (the fuzz build's compiler) does not capture structured bindings.
        const VdirCollection& collection = listed.collection;
        const VdirFolderListing::Items& entries = listed.items;
        if (cancellation.isCancelled()) return;
        if (std::none_of(entries->begin(), entries->end(),
                         [](const VdirItemEntry& entry) { return mayNameSeriesCopy(entry.name); }))
            continue;
        const FileDescriptor opened = folder.openCollection(collection.id);
        if (!opened.valid()) continue;
        std::vector<std::string> names;
        std::vector<VdirFileStamp> stamps;
        for (const VdirItemEntry& entry : *entries) {
            names.push_back(entry.name);
            stamps.push_back(entry.stamp);
        }
        std::vector<ParsedTodo> todos;
        folder.readItemsIn(
            opened.get(), names,
            [&](VdirItemFile& file) {
                if (icalendarContents(file.text).todo)
                    if (auto todo = readVdirTodo(collection.id, file, localZone)) todos.push_back(std::move(*todo));
                return !cancellation.isCancelled();
            },
            &stamps);
        if (!cancellation.isCancelled())
            finishCutOffCompletions(folder, collection.id, todos, localZone, now, cancellation);
    }
}

}  // namespace perchlight
