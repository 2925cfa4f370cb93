#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <QObject>
#include <QPointer>

#include "calendardata/day_calendar.h"
#include "core/clock.h"
#include "platform/user_notifying.h"
#include "timers/pomodoro_state.h"

class QTimer;

namespace perchlight {

class KeyValueStore;
class SoundPlaying;

// The app's one Pomodoro: applies the user's commands at the current time,
// saves the state after every change, ticks twice a second while a phase runs
// and announces each completed phase with a notification or a sound.
// Main thread only.
class PomodoroService final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* storageKey = "pomodoroState.v1";
    // The sound played at phase end when no notification is shown.
    static constexpr const char* phaseEndSoundName = "complete";

    static constexpr const char* permissionFailedMessage = "Notifications couldn’t be enabled. Try again.";
    static constexpr const char* permissionRefusedMessage =
        "Turn on your desktop’s notification service to receive alerts.";
    static constexpr const char* deliveryFailedMessage = "The completion notification couldn’t be delivered.";

    struct Outputs {
        UserNotifying* notifier = nullptr;  // none: notifications count as not allowed
        SoundPlaying* sound = nullptr;  // none: silent
    };

    PomodoroService(KeyValueStore& defaults, bool isPreview, Outputs outputs, WallClock now = systemWallClock(),
                    DayCalendar calendar = DayCalendar::system(), QObject* parent = nullptr);
    ~PomodoroService() override;

    const PomodoroState& state() const { return state_; }
    const std::optional<std::string>& notificationMessage() const { return notificationMessage_; }
    bool isAvailable() const { return available_; }
    bool isPreview() const { return isPreview_; }
    bool isTimerRunning() const { return timer_ != nullptr; }
    // Whether the phase-end sound can be heard here (a player is installed).
    bool canPlaySound() const;
    Date now() const { return now_(); }
    const DayCalendar& calendar() const { return calendar_; }

    // Set by Smart Focus: a press on a Pomodoro control, and each phase that a
    // tick completed, with the finished phase's deadline.
    std::function<void()> onInteraction;
    std::function<void(const PomodoroCompletion&, Date)> onCompletion;

    // Whether the Pomodoro card is enabled; false pauses a running phase.
    void setAvailable(bool available);

    // The card's and the settings page's controls.
    void startOrPause();
    void restartPhase();
    void skipPhase();
    void clearCycle();
    void setNotificationsEnabled(bool enabled);
    // A settings edit from the settings page: applied with the state's
    // configure rule and saved; it is not a user interaction with the timer.
    void updateSettings(const std::function<void(PomodoroSettings&)>& edit);

    // Completes a phase whose deadline has passed. The ticker passes true;
    // waking passes false so the next phase waits for the user.
    void tick(bool autoStart);
    void systemWillSleep();
    // Sleep suspends the ticker; waking ticks once without automatic start
    // and then lets the ticker run again.
    void systemDidWake();
    void prepareForTermination();
    // Keeps the half-second ticker exactly while available, running, awake and not a preview.
    void updateTimer();

signals:
    void stateChanged();
    void notificationMessageChanged();

private:
    void commit(const PomodoroState& copy);
    void save();
    void renewAlertGeneration() { ++alertGeneration_; }
    void announceCompletion(const PomodoroCompletion& completion);
    void requestNotificationAuthorization();
    void setNotificationMessage(std::optional<std::string> message);
    void stopTimer();

    KeyValueStore& defaults_;
    const bool isPreview_;
    Outputs outputs_;
    WallClock now_;
    DayCalendar calendar_;
    PomodoroState state_;
    std::optional<std::string> notificationMessage_;
    bool available_ = false;
    bool suspended_ = false;  // between the system's sleep and wake signals
    QTimer* timer_ = nullptr;
    std::uint64_t alertGeneration_ = 0;
};

// "Focus complete" / "Break complete" with "<Next> is ready." / "<Next> has started."
UserNotification pomodoroCompletionNotification(const PomodoroCompletion& completion, bool nextStarted,
                                                bool playsSound);

}  // namespace perchlight
