#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QObject>

#include "core/clock.h"
#include "reminders/reminders_store.h"

class QTimer;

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
    struct PendingFetch {
        std::uint64_t id = 0;
        Reply<ReminderSnapshot> reply;
        ReminderCancellation cancellation;
    };

    void resolveFetch(ReminderResult<ReminderSnapshot> result);

    Options options_;
    std::shared_ptr<DesktopReplyRelay> relay_;
    int listener_ = 0;
    std::optional<PendingFetch> pending_;
    std::uint64_t nextFetchID_ = 1;
    QTimer* timeout_ = nullptr;
};

}  // namespace perchlight
