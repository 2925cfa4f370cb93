#pragma once

#include <functional>
#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include <QObject>

#include "calendardata/ical_todos.h"
#include "calendardata/reminder_list_color.h"
#include "calendarstore/pending_fetches.h"
#include "calendarstore/vdir_folder.h"
#include "calendarstore/vdir_listing_share.h"
#include "calendarstore/vdir_parse_cache.h"
#include "core/clock.h"
#include "platform/executor.h"
#include "reminders/reminders_store.h"

namespace perchlight {

class VdirFolderMonitor;

// The to-do each file held when last read.
using VdirTodoCache = VdirParseCache<ParsedTodo>;

// Reminders kept as to-dos in a calendar folder in the vdir layout, as
// vdirsyncer syncs them and todoman reads them: a list per collection, an
// item per `.ics` file. Reads and writes run on "app.perchlight.vdir-rem";
// replies come back on the main thread. Changes of the folder's files are
// announced by `filesChanged()`.
class VdirRemindersStore final : public QObject, public RemindersStore {
    Q_OBJECT

public:
    using FolderChoice = VdirFolderSource::FolderChoice;

    struct Options : VdirFolderSource {
        WallClock now;
        double fetchTimeout = 15;
        // Whether the folder can be read; called on the store's queue only
        // (by default it opens the folder).
        std::function<VdirFolderState(const std::string& folder)> folderState;
        // The file system calls the folder is read and written with; none:
        // the system's.
        std::shared_ptr<const VdirFileCalls> fileCalls;
        // Shared with the calendar's store over the same folder, so a
        // refresh of both lists it once; none: each read lists it.
        std::shared_ptr<VdirListingShare> listings;
        std::unique_ptr<Executor> executor;
        // The list the user chose, as stored; asked on the main thread at
        // each read (none: nothing is renewed).
        std::function<std::optional<std::string>()> selectedListID;
    };

    explicit VdirRemindersStore(Options options, QObject* parent = nullptr);
    ~VdirRemindersStore() override;

    ReminderAuthorization authorization() const override;
    void requestAccess(Reply<ReminderAuthorization> reply) override;
    void fetch(Reply<ReminderSnapshot> reply) override;
    void cancelFetch() override;
    void complete(const ReminderItem& item, ReminderCancellation cancellation, CompletionReply reply) override;
    void create(const ReminderDraft& draft, const std::string& listID, ReminderCancellation cancellation,
                Reply<ReminderItem> reply) override;

    // The reminder's file: "<collection id>/<file name>".
    static std::optional<std::pair<std::string, std::string>> splitReminderID(const std::string& id);
    // "#RRGGBB" or "#RRGGBBAA"; none for anything else.
    static std::optional<ReminderColor> parseColor(const std::string& text) { return parseReminderListColor(text); }

signals:
    void filesChanged();
    // A read matched the chosen list in the form its id was stored in
    // before names were escaped; whoever stores it stores `now` from here
    // on. Comes before the read's answer.
    void selectedListIDRenewed(const std::string& earlier, const std::string& now);

private:
    Options options_;
    // One read at a time: a newer one supersedes it.
    PendingFetches<ReminderResult<ReminderSnapshot>> fetches_{this, ReminderError::timedOut};
    // Used on the store's queue only.
    std::shared_ptr<VdirTodoCache> cache_ = std::make_shared<VdirTodoCache>();
    // The folder whose lists were cleared of what cut-off writes left (on the queue only).
    std::shared_ptr<std::string> clearedRoot_ = std::make_shared<std::string>();
    // The listing the reads take (the shared one, or the store's own),
    // brought up to date by the watch's notices.
    std::shared_ptr<VdirListingShare> listings_;
    VdirFolderMonitor* monitor_ = nullptr;
    // Last, so it stops before the rest goes: its jobs post back to this store.
    std::unique_ptr<Executor> executor_;
    // Set at release: a job left behind on the queue touches the store no more.
    std::shared_ptr<std::atomic<bool>> released_ = std::make_shared<std::atomic<bool>>(false);
};

// The list a collection is: its `displayname` (else its name) and `color`.
ReminderList reminderListOf(const VdirCollection& collection);

// The id a stored list id in the earlier form (the folder's name itself)
// now has among a read's lists; none when it is in the current form, names
// a list as it is, or names none.
std::optional<std::string> renewedReminderListID(const ReminderSnapshot& snapshot, const std::string& storedID);

// Reads every list and reminder of a calendar folder (blocking). With a
// cache, only files that changed since its last read are opened and parsed.
// With a listing (taken of the same folder), the folder is not listed again.
// With `finishCutOffAt`, completions cut off between their renames are
// finished at that time (vdir_cut_off_completions.h), on the folder's
// writing thread; without it, the read writes nothing.
ReminderResult<ReminderSnapshot> readReminderSnapshot(const VdirFolder& folder, const std::string& localZone,
                                                      const ReminderCancellation& cancellation,
                                                      VdirTodoCache* cache = nullptr,
                                                      const VdirFolderListing* listing = nullptr,
                                                      std::optional<Date> finishCutOffAt = std::nullopt);

}  // namespace perchlight
