#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QObject>

#include "calendarstore/pending_fetches.h"
#include "core/clock.h"
#include "reminders/reminders_store.h"

namespace perchlight {

class DesktopReplyRelay;
class DesktopStoreConnection;

// Reminders from the desktop's calendar store: its enabled task lists are
// the lists, their to-dos the reminders. Work runs on the store's worker;
// replies come back on the main thread. `storeChanged()` says a list or an
// item changed, in this app or another.
class DesktopRemindersStore final : public QObject, public RemindersStore {
    Q_OBJECT

public:
    struct Options {
        std::shared_ptr<DesktopStoreConnection> connection;
        std::function<std::string()> localZone;
        WallClock now;
        double fetchTimeout = 15;
    };

    explicit DesktopRemindersStore(Options options, QObject* parent = nullptr);
    ~DesktopRemindersStore() override;

    // Answering: authorized; still asked: not determined; not there: restricted.
    ReminderAuthorization authorization() const override;
    void requestAccess(Reply<ReminderAuthorization> reply) override;
    void fetch(Reply<ReminderSnapshot> reply) override;
    void cancelFetch() override;
    void complete(const ReminderItem& item, ReminderCancellation cancellation, CompletionReply reply) override;
    void create(const ReminderDraft& draft, const std::string& listID, ReminderCancellation cancellation,
                Reply<ReminderItem> reply) override;

Q_SIGNALS:
    void storeChanged();

private:
    Options options_;
    std::shared_ptr<DesktopReplyRelay> relay_;
    int listener_ = 0;
    // One read at a time: a newer one supersedes it.
    PendingFetches<ReminderResult<ReminderSnapshot>> fetches_{this, ReminderError::timedOut};
};

}  // namespace perchlight
