#pragma once

#include <cstdint>
#include <functional>

#include <QObject>

#include "core/clock.h"
#include "timers/countdown_timer_state.h"

class QTimer;

namespace perchlight {

class KeyValueStore;

// The app's one countdown: turns commands into transitions at the current
// time, saves the state after every change, and refreshes `date` twice a
// second while it runs so that its views move. Main thread only.
class CountdownTimerService final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* storageKey = "countdownTimerState.v1";

    CountdownTimerService(KeyValueStore& defaults, bool isPreview, WallClock now = systemWallClock(),
                          QObject* parent = nullptr);
    ~CountdownTimerService() override;

    const CountdownTimerState& state() const { return state_; }
    // The time the state was last looked at; views compute from state at date.
    Date date() const { return date_; }
    bool isAvailable() const { return available_; }
    bool isSuspended() const { return suspended_; }
    bool isPreview() const { return isPreview_; }
    bool isTickerRunning() const { return ticker_ != nullptr; }

    // Set by Smart Focus: the user pressed play/pause or reset.
    std::function<void()> onInteraction;

    // Whether the Timer card is enabled; false pauses a running countdown.
    void setAvailable(bool available);
    // While suspended (system asleep, quitting) no ticker runs; the countdown
    // keeps its wall-clock deadline.
    void setSuspended(bool suspended) { suspended_ = suspended; }

    void startOrPause();
    void reset();
    void setMinutes(std::int64_t minutes);
    void setWarningEnabled(bool enabled);
    void setWarningMinutes(std::int64_t minutes);
    void adjustMinutes(std::int64_t change);
    void updateSettings(const std::function<void(CountdownTimerSettings&)>& edit);

    void tick();
    void updateTicker();

    // What the application delegate does around sleep and at quit.
    void systemWillSleep();
    void systemDidWake();
    void prepareForTermination();

signals:
    void stateChanged();
    void dateChanged();

private:
    template <typename Transition>
    void apply(Transition&& transition);
    void configure(const CountdownTimerSettings& settings);
    void save();
    void stopTicker();

    KeyValueStore& defaults_;
    const bool isPreview_;
    WallClock now_;
    CountdownTimerState state_;
    Date date_;
    bool available_ = false;
    bool suspended_ = false;
    QTimer* ticker_ = nullptr;
};

}  // namespace perchlight
