#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QObject>
#include <QStringList>

#include "calendarstore/vdir_folder.h"
#include "core/clock.h"
#include "platform/executor.h"
#include "reminders/reminders_store.h"

class QFileSystemWatcher;
class QTimer;

namespace perchlight {

// Reminders kept as to-dos in a calendar folder in the vdir layout, as
// vdirsyncer syncs them and todoman reads them: a list per collection, an
// item per `.ics` file. Reads and writes run on "app.perchlight.reminders";
// replies come back on the main thread. Changes of the folder's files are
// announced by `filesChanged()`.
class VdirRemindersStore final : public QObject, public RemindersStore {
    Q_OBJECT

public:
    using FolderChoice = VdirFolderSource::FolderChoice;

    struct Options : VdirFolderSource {
        WallClock now;
        double fetchTimeout = 15;
        std::unique_ptr<Executor> executor;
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
    static std::optional<ReminderColor> parseColor(const std::string& text);

signals:
    void filesChanged();

private:
    struct PendingFetch {
        std::uint64_t id = 0;
        Reply<ReminderSnapshot> reply;
        ReminderCancellation cancellation;
    };

    void resolveFetch(ReminderResult<ReminderSnapshot> result);
    void watch(const QStringList& paths);

    Options options_;
    std::optional<PendingFetch> pending_;
    std::uint64_t nextFetchID_ = 1;
    QTimer* timeout_ = nullptr;
    QFileSystemWatcher* watcher_ = nullptr;
    // Last, so it stops before the rest goes: its jobs post back to this store.
    std::unique_ptr<Executor> executor_;
};

// The list a collection is: its `displayname` (else its name) and `color`.
ReminderList reminderListOf(const VdirCollection& collection);

// Reads every list and reminder of a calendar folder (blocking).
ReminderResult<ReminderSnapshot> readReminderSnapshot(const VdirFolder& folder, const std::string& localZone,
                                                      const ReminderCancellation& cancellation);

}  // namespace perchlight
