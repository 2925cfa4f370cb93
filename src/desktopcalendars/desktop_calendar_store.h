#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QObject>

#include "calendar/calendar_reading.h"
#include "calendarstore/pending_fetches.h"
#include "core/cancellation.h"

namespace perchlight {

class DesktopReplyRelay;
class DesktopStoreConnection;

// The calendars of the desktop's calendar store, read only: its enabled
// calendars, and their occurrences as the store expands them. Reads run on
// the store's worker; answers come back on the main thread. `storeChanged()`
// says a calendar or an event changed, in this app or another.
class DesktopCalendarStore final : public QObject, public CalendarReading {
    Q_OBJECT

public:
    struct Options {
        std::shared_ptr<DesktopStoreConnection> connection;
        std::function<std::string()> localZone;
        // "Your addresses", besides the store's own mail identities.
        std::function<std::vector<std::string>()> userAddresses;
        // A read still running after this many seconds answers `unavailable`.
        double fetchTimeout = 15;
    };

    explicit DesktopCalendarStore(Options options, QObject* parent = nullptr);
    ~DesktopCalendarStore() override;

    // Answering: authorized; still asked: not determined; not there: restricted.
    CalendarAuthorization authorization() const override;
    void requestAccess(AccessCompletion completion) override;
    void fetch(DateInterval interval, std::set<std::string> calendarIDs, FetchCompletion completion) override;

Q_SIGNALS:
    void storeChanged();

private:
    Options options_;
    std::shared_ptr<DesktopReplyRelay> relay_;
    int listener_ = 0;
    PendingFetches<FetchResult> fetches_{this, CalendarReadError::unavailable};
};

}  // namespace perchlight
