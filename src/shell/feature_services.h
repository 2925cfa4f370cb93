#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QObject>

#include "core/calendar_settings.h"
#include "core/corner_app.h"
#include "core/playback_snapshot.h"
#include "core/player_collection.h"
#include "core/system_stats_settings.h"

namespace perchlight {

class AppModel;
class NowPlayingService;
class PomodoroService;
class CountdownTimerService;
class SystemStatsMonitor;
class CalendarController;
class RemindersController;
class ReminderListOpenModel;
struct ReminderList;

// What the shell needs of each feature service, one small interface per
// service. The app model drives a service only through its interface, so a
// feature plugs in by writing an adapter over its service and building it in
// `AppServiceFactory`; a service that is not built is simply absent. Every
// interface publishes `changed()` for any change the views may draw.
class FeatureService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void changed();
};

// The media player.
class MediaFeature : public FeatureService {
    Q_OBJECT
public:
    using Completion = std::function<void(bool)>;
    using FeatureService::FeatureService;

    virtual const std::optional<PlaybackSnapshot>& snapshot() const = 0;
    virtual const PlayerCollection& players() const = 0;
    virtual bool commandPending() const = 0;

    virtual void start() = 0;
    virtual void stop() = 0;
    virtual void tearDown() = 0;
    virtual void resetAttempts() = 0;
    virtual void cancelNativeOperation() = 0;
    virtual void send(MediaCommand command) = 0;
    // Both return whether the seek started; the completion comes later.
    virtual bool seekTo(double position, const PlaybackSnapshot& item, Completion completion) = 0;
    virtual bool seekBy(double offset, Completion completion) = 0;
    virtual void browsePlayers(int step) = 0;
    // The direction of the user's last browse among players (−1, 0 or 1):
    // the media card slides the next player in from that side.
    virtual int browseDirection() const { return 0; }

    // The service itself, for its card; none behind a test fake.
    virtual NowPlayingService* service() { return nullptr; }

signals:
    // The shown snapshot changed (also reported through `changed()`).
    void snapshotChanged();
};

// Smart Focus: short previews of other cards.
class SmartFocusFeature : public FeatureService {
    Q_OBJECT
public:
    using FeatureService::FeatureService;

    // The card of the preview shown now, if any.
    virtual std::optional<CornerApp> presentedApp() const = 0;
    virtual void start(AppModel& model) = 0;
    virtual void userSelected(CornerApp app) = 0;
    virtual void keepPresentedApp() = 0;
    // From the corner's pointer engine at every evaluation: whether the user
    // is busy with the corner (pressing, scrubbing, a menu or popover up)
    // and whether the pointer is over it.
    virtual void updateInteraction(bool active, bool hovering) {
        (void)active;
        (void)hovering;
    }
    virtual void reconcile() = 0;
    virtual void refreshScheduledEvents() = 0;
    virtual void suspend() = 0;
    // On wake: no longer suspended, and timed events derived again.
    virtual void resume() = 0;
};

class PomodoroFeature : public FeatureService {
    Q_OBJECT
public:
    using FeatureService::FeatureService;

    // Started, past its first session or in a break.
    virtual bool isEngaged() const = 0;
    virtual void setAvailable(bool available) = 0;
    virtual void systemWillSleep() = 0;
    // Catches up with the time without starting a next phase.
    virtual void systemDidWake() = 0;
    virtual void prepareForTermination() = 0;
    virtual PomodoroService* service() { return nullptr; }
};

class CountdownFeature : public FeatureService {
    Q_OBJECT
public:
    using FeatureService::FeatureService;

    // Running or paused.
    virtual bool isEngaged() const = 0;
    virtual void setAvailable(bool available) = 0;
    // Suspended: no ticker; woken: not suspended, and one tick.
    virtual void systemWillSleep() = 0;
    virtual void systemDidWake() = 0;
    virtual void prepareForTermination() = 0;
    virtual CountdownTimerService* service() { return nullptr; }
};

class SystemStatsFeature : public FeatureService {
    Q_OBJECT
public:
    using FeatureService::FeatureService;

    virtual void setEnabled(bool enabled) = 0;
    virtual void setVisible(bool visible) = 0;
    virtual void setSuspended(bool suspended) = 0;
    virtual void configure(const SystemStatsSettings& settings) = 0;
    virtual SystemStatsMonitor* service() { return nullptr; }
};

class CalendarFeature : public FeatureService {
    Q_OBJECT
public:
    using FeatureService::FeatureService;

    virtual void setEnabled(bool enabled) = 0;
    virtual void setSuspended(bool suspended) = 0;
    virtual void configure(const CalendarSettings& settings) = 0;
    virtual void refresh() = 0;
    // The controller itself, for the card, the join and the minimised mark;
    // none behind a test fake.
    virtual CalendarController* controller() { return nullptr; }

signals:
    // The calendar store's files changed; the model refreshes after a pause.
    void storeChanged();
};

class RemindersFeature : public FeatureService {
    Q_OBJECT
public:
    using FeatureService::FeatureService;

    virtual void setEnabled(bool enabled) = 0;
    virtual void refresh() = 0;
    virtual void cancelPendingCompletion() = 0;
    // The feature's model, for the card, the page and Smart Focus; none
    // behind a test fake.
    virtual RemindersController* controller() const { return nullptr; }

signals:
    // The reminder store's files changed; the model refreshes after a pause.
    void storeChanged();
};

// A card's service that the shell only switches on and off (AI usage, agents).
class SwitchableFeature : public FeatureService {
    Q_OBJECT
public:
    using FeatureService::FeatureService;

    virtual void setEnabled(bool enabled) = 0;
};

// The Chrome-tab picker and browser picture in picture: both follow the
// shown snapshot and are reset when the user leaves the media card.
class BrowserOperationFeature : public FeatureService {
    Q_OBJECT
public:
    using FeatureService::FeatureService;

    // Chrome tabs: dismisses the picker; picture in picture: resets a request.
    virtual void reset() = 0;
    virtual void update(const std::optional<PlaybackSnapshot>& snapshot) = 0;
    // Whether the operation can run for this snapshot's player.
    virtual bool supports(const PlaybackSnapshot& snapshot) const = 0;
};

class ChromeTabCloseModel;

// The Chrome tab picker.
class ChromeTabsFeature : public BrowserOperationFeature {
    Q_OBJECT
public:
    using BrowserOperationFeature::BrowserOperationFeature;

    // Lists the tabs of the item's Chrome process for the picker.
    virtual void present(const PlaybackSnapshot& snapshot) = 0;
    // The picker's model, for its window; none behind a test fake.
    virtual ChromeTabCloseModel* model() { return nullptr; }
};

// Picture in picture in the browser that plays the item.
class PictureInPictureFeature : public BrowserOperationFeature {
    Q_OBJECT
public:
    using BrowserOperationFeature::BrowserOperationFeature;

    virtual bool isBusy() const = 0;
    // The sentence of the last failure.
    virtual std::optional<std::string> error() const = 0;
    // Reads the accessibility trust again and answers it.
    virtual bool refreshAccess() = 0;
    // The completion gets whether the window opened (or was open already).
    virtual void open(const PlaybackSnapshot& snapshot, std::function<void(bool)> completion) = 0;
};

// Opens the selected reminder list in the reminders app.
class ReminderListOpenerFeature : public FeatureService {
    Q_OBJECT
public:
    using FeatureService::FeatureService;

    virtual void cancel() = 0;
    virtual void open(const ReminderList& list, const std::vector<ReminderList>& lists) = 0;
    virtual ReminderListOpenModel* model() const { return nullptr; }
};

}  // namespace perchlight
