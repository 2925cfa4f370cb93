#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QObject>
#include <QString>

#include "calendardata/day_calendar.h"
#include "core/clock.h"

class QFileSystemWatcher;
class QSocketNotifier;
class QTimer;

namespace perchlight {

// Tells its listeners when the local day changes, when the time zone changes
// and when the wall clock is set, so that whatever shows "today" refreshes
// without polling. The day is watched with one timer to the next local
// midnight (re-armed after it fires and after a clock, zone or wake change);
// a set clock is reported by a realtime timerfd that the kernel cancels when
// the clock jumps; the zone by watching the folder of /etc/localtime, which is
// replaced rather than written. A TZ in the environment fixes the zone.
class ClockEvents : public QObject {
    Q_OBJECT
public:
    struct Options {
        WallClock now = systemWallClock();
        // The days to follow; the zone in force unless a test pins one.
        DayCalendar calendar = DayCalendar::system();
        QString zoneFolder = QStringLiteral("/etc");
        QString zoneFileName = QStringLiteral("localtime");
        // Re-reads the zone in force; true when it changed.
        std::function<bool()> refreshZone = refreshZoneInForce;
        bool watchClockSet = true;
    };

    explicit ClockEvents(QObject* parent = nullptr);
    explicit ClockEvents(Options options, QObject* parent = nullptr);
    ~ClockEvents() override;

    // The instant the day timer is armed for.
    Date armedMidnight() const { return midnight_; }
    // Whether the kernel reports clock changes (false where timerfd is missing).
    bool watchesClockSet() const { return clockSetDescriptor_ >= 0; }

    // Inputs from elsewhere: the machine woke, or the wall clock was set.
    void didWake();
    void clockWasSet();

signals:
    void dayChanged();
    void timeZoneChanged();
    void clockSet();

private:
    void armMidnight();
    void midnightTimerFired();
    void zoneFolderChanged();
    void clockSetDescriptorReadable();
    bool armClockSetDescriptor();
    // Re-reads today's date; announces a new day once.
    void checkDay();

    Options options_;
    QTimer* midnightTimer_ = nullptr;
    Date midnight_;
    std::optional<CivilDay> today_;
    QFileSystemWatcher* zoneWatcher_ = nullptr;
    QString zoneFingerprint_;
    int clockSetDescriptor_ = -1;
    QSocketNotifier* clockSetNotifier_ = nullptr;
};

}  // namespace perchlight
