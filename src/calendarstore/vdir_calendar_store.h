#pragma once

#include <functional>
#include <map>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>

#include "calendar/calendar_reading.h"
#include "calendarstore/pending_fetches.h"
#include "calendarstore/vdir_folder.h"
#include "calendarstore/vdir_listing_share.h"
#include "calendarstore/vdir_parse_cache.h"
#include "core/cancellation.h"
#include "core/clock.h"
#include "platform/executor.h"

namespace perchlight {

class VdirFolderMonitor;

// The occurrences each event file gave in the last read's range, shared
// with the snapshots handed out: a file read again makes new events, the
// others' stay the very same.
using VdirEventCache = VdirParseCache<CalendarEventList>;

// Calendar ids asked for in their earlier form, each with the id now used.
using VdirRenewedIDs = std::map<std::string, std::string>;

// The calendars of a calendar folder in the vdir layout, read only: a
// calendar per collection holding events (or nothing), an event per `.ics`
// file. Reads run on "app.perchlight.vdir-cal"; answers come back on the
// main thread. Changes of the folder's files are announced by `filesChanged()`.
class VdirCalendarStore final : public QObject, public CalendarReading {
    Q_OBJECT

public:
    using FolderChoice = VdirFolderSource::FolderChoice;

    struct Options : VdirFolderSource {
        // The user's own addresses, for declined invitations.
        std::function<std::vector<std::string>()> userAddresses;
        // A read still running after this many seconds answers `unavailable`
        // and is stopped.
        double fetchTimeout = 15;
        // Whether the folder can be read; called on the store's queue only
        // (by default it opens the folder).
        std::function<VdirFolderState(const std::string& folder)> folderState;
        // The file system calls the folder is read with; none: the system's.
        std::shared_ptr<const VdirFileCalls> fileCalls;
        // Shared with the reminders' store over the same folder, so a
        // refresh of both lists it once; none: each read lists it.
        std::shared_ptr<VdirListingShare> listings;
        std::unique_ptr<Executor> executor;
        // When a completion the reminders left cut off is finished (at the
        // first read of a folder); none: the system's clock.
        WallClock now;
    };

    explicit VdirCalendarStore(Options options, QObject* parent = nullptr);
    ~VdirCalendarStore() override;

    CalendarAuthorization authorization() const override;
    void requestAccess(AccessCompletion completion) override;
    void fetch(DateInterval interval, std::set<std::string> calendarIDs, FetchCompletion completion) override;

signals:
    void filesChanged();
    // A read matched ids in the form they were stored in before names were
    // escaped; whoever stores them stores the new ones. Comes before the
    // read's answer.
    void calendarIDsRenewed(const perchlight::VdirRenewedIDs& renewed);

private:
    Options options_;
    PendingFetches<FetchResult> fetches_{this, CalendarReadError::unavailable};
    // Used on the store's queue only.
    std::shared_ptr<VdirEventCache> cache_ = std::make_shared<VdirEventCache>();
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

// The account of a calendar outside any account folder.
inline constexpr std::string_view localCalendarAccount = "On This Computer";

// What a fetch reads (blocking): every calendar of the folder, sorted by
// account, title and id, and the occurrences of the chosen ones. With a
// cache, only files that changed since its last read are opened and parsed.
// With a listing (taken of the same folder), the folder is not listed again.
// A chosen id in its earlier form is read as the calendar it named, and told
// in `renewed`.
CalendarReading::FetchResult readCalendarSnapshot(
    const VdirFolder& folder, const DateInterval& interval, const std::set<std::string>& calendarIDs,
    const std::string& localZone, const std::vector<std::string>& userAddresses, const CancellationToken& cancellation,
    VdirEventCache* cache = nullptr, const VdirFolderListing* listing = nullptr, VdirRenewedIDs* renewed = nullptr);

}  // namespace perchlight
