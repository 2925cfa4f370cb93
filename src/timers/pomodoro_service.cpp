/*
 * Changes to the timer follow one path: a command or a tick edits a copy of the state and hands it
 * to commit, which stores it, tells listeners, saves it and starts or stops the ticker. The ticker
 * calls tick, which completes a phase past its deadline and then announces it through asynchronous
 * permission and delivery callbacks. An alert in flight carries a generation number, so a restart,
 * a skip, a cleared cycle, lost availability or termination can drop it. Availability starts out
 * false, so even a restored running phase does not tick until setAvailable(true).
 */
#include "timers/pomodoro_service.h"

#include <QTimer>

#include <nlohmann/json.hpp>

#include "platform/key_value_store.h"
#include "timers/timers_log.h"
#include "platform/main_thread.h"
#include "platform/sound_playing.h"

namespace perchlight {

UserNotification pomodoroCompletionNotification(const PomodoroCompletion& completion, bool nextStarted,
                                                bool playsSound) {
    UserNotification notification;
    notification.title = isBreak(completion.finished) ? "Break complete" : "Focus complete";
    notification.body = displayName(completion.next) + (nextStarted ? " has started." : " is ready.");
    notification.playsSound = playsSound;
    return notification;
}

PomodoroService::PomodoroService(KeyValueStore& defaults, bool isPreview, Outputs outputs, WallClock now,
                                 DayCalendar calendar, QObject* parent)
    : QObject(parent),
      defaults_(defaults),
      isPreview_(isPreview),
      outputs_(outputs),
      now_(std::move(now)),
      calendar_(std::move(calendar)) {
    // Nothing is written here: a bad record stays until the first change.
    if (const auto record = defaults_.recordValue(storageKey)) {
        // A record that restore rejects leaves state_ at its defaults.
        if (auto restored = PomodoroState::restore(*record, now_(), calendar_)) state_ = std::move(*restored);
    }
}

bool PomodoroService::canPlaySound() const { return outputs_.sound && outputs_.sound->canPlay(phaseEndSoundName); }

PomodoroService::~PomodoroService() = default;

// The comparison keeps the twice-a-second ticks from signalling and writing when nothing changed.
// Listeners run before the save and already see the new state.
void PomodoroService::commit(const PomodoroState& copy) {
    if (!(copy == state_)) {
        state_ = copy;
        emit stateChanged();
        save();
    }
    // Runs even for an unchanged state, because available_ or suspended_ may have changed since
    // the last call.
    updateTimer();
}

void PomodoroService::save() {
    try {
        // The store logs its own write failures.
        defaults_.setRecord(storageKey, nlohmann::json(state_));
    } catch (const nlohmann::json::exception& error) {
        // Text that is not UTF-8 cannot be encoded: the previous record stays.
        qCWarning(timersLog()) << "timer record not saved:" << error.what();
    }
}

void PomodoroService::setAvailable(bool available) {
    available_ = available;
    if (available) {
        updateTimer();  // a paused phase stays paused
        return;
    }
    // available_ is already false here, so the commit below also stops the ticker.
    renewAlertGeneration();
    PomodoroState copy = state_;
    copy.pause(now_(), calendar_);
    commit(copy);
}

// The interaction is reported even while the card is unavailable and the press has no other
// effect. Unlike restart and skip, this keeps the alert generation, so pausing or starting right
// after a phase ends does not cancel its alert.
void PomodoroService::startOrPause() {
    if (onInteraction) onInteraction();
    if (!available_) return;
    PomodoroState copy = state_;
    if (copy.isRunning()) {
        copy.pause(now_(), calendar_);
    } else {
        copy.start(now_());
    }
    commit(copy);
}

void PomodoroService::restartPhase() {
    if (onInteraction) onInteraction();
    if (!available_) return;
    renewAlertGeneration();
    PomodoroState copy = state_;
    copy.restart();
    commit(copy);
}

void PomodoroService::skipPhase() {
    if (onInteraction) onInteraction();
    if (!available_) return;
    renewAlertGeneration();
    PomodoroState copy = state_;
    copy.skip(now_(), calendar_);
    commit(copy);
}

// Works while unavailable too, unlike the commands above, which need a usable card.
void PomodoroService::clearCycle() {
    if (onInteraction) onInteraction();
    renewAlertGeneration();
    PomodoroState copy = state_;
    copy.clearCycle();
    commit(copy);
}

void PomodoroService::updateSettings(const std::function<void(PomodoroSettings&)>& edit) {
    PomodoroSettings settings = state_.settings;
    // The edit gets its own copy of the settings, so configure can still compare them with the old
    // ones held in the state.
    edit(settings);
    PomodoroState copy = state_;
    copy.configure(settings);
    commit(copy);
}

void PomodoroService::setNotificationsEnabled(bool enabled) {
    // The choice is saved before permission is asked for, and a refusal only sets the message: the
    // setting stays on.
    updateSettings([enabled](PomodoroSettings& settings) { settings.notificationsEnabled = enabled; });
    setNotificationMessage(std::nullopt);
    if (enabled && !isPreview_) requestNotificationAuthorization();
}

void PomodoroService::tick(bool autoStart) {
    if (!available_) return;
    // Kept before advancing, since commit replaces state_ and the callback needs the deadline of
    // the finished phase.
    const std::optional<Date> deadline = state_.deadline;
    PomodoroState copy = state_;
    const auto completion = copy.advance(now_(), autoStart, calendar_);
    // Must come before the announcement, which reads state_ to tell whether the next phase has
    // started.
    commit(copy);
    if (!completion) return;
    if (deadline && onCompletion) onCompletion(*completion, *deadline);
    announceCompletion(*completion);
}

void PomodoroService::systemWillSleep() {
    // The ticker stops over sleep: on waking it would often fire before the
    // wake's own tick and start the next phase, which must wait for the user.
    suspended_ = true;
    if (state_.settings.pauseOnSleep) {
        PomodoroState copy = state_;
        copy.pause(now_(), calendar_);
        commit(copy);
    }
    // Needed when pauseOnSleep is off: no commit ran above, and the still running phase would keep
    // its ticker.
    updateTimer();
}

void PomodoroService::systemDidWake() {
    // Cleared before the tick, whose commit decides whether the ticker may run again.
    suspended_ = false;
    tick(false);
    updateTimer();
}

void PomodoroService::prepareForTermination() {
    renewAlertGeneration();
    PomodoroState copy = state_;
    copy.pause(now_(), calendar_);
    commit(copy);
    stopTimer();
}

void PomodoroService::updateTimer() {
    const bool shouldRun = available_ && state_.isRunning() && !isPreview_ && !suspended_;
    if (!shouldRun) {
        stopTimer();
        return;
    }
    if (timer_) return;  // a running ticker is never restarted
    timer_ = new QTimer(this);
    timer_->setInterval(500);
    timer_->setTimerType(Qt::CoarseTimer);  // within 5 %: 25 ms either way
    connect(timer_, &QTimer::timeout, this, [this] { tick(true); });
    timer_->start();
}

void PomodoroService::stopTimer() {
    if (!timer_) return;
    timer_->stop();
    timer_->deleteLater();  // may be inside its own timeout
    // Cleared at once, so updateTimer can create a new ticker while the old one still awaits
    // deletion.
    timer_ = nullptr;
}

void PomodoroService::announceCompletion(const PomodoroCompletion& completion) {
    if (isPreview_) return;
    // The generation and the settings are captured now, so a later settings edit does not alter
    // this alert. If it is captured as 3 and a skip raises the counter to 4, finish does nothing.
    const std::uint64_t generation = alertGeneration_;
    const bool notificationsOn = state_.settings.notificationsEnabled;
    const bool soundOn = state_.settings.soundEnabled;
    const bool nextStarted = state_.isRunning();
    QPointer<PomodoroService> self(this);

    // Runs once the notification permission is known; by then the user may
    // have restarted, skipped or cleared, which drops this alert.
    auto finish = [self, generation, notificationsOn, soundOn, nextStarted, completion](bool allowed) {
        if (!self || !self->available_ || self->alertGeneration_ != generation) return;
        // A posted notification carries the sound choice itself, so the player below is used only
        // when notifications are off, not allowed or have no notifier. A failed delivery sets the
        // message but does not fall back to the sound.
        if (notificationsOn && allowed && self->outputs_.notifier) {
            self->outputs_.notifier->post(pomodoroCompletionNotification(completion, nextStarted, soundOn),
                                          [self](bool delivered) {
                                              if (self && !delivered) {
                                                  // The notifier logged the cause.
                                                  qCDebug(timersLog()) << "phase-end notification not delivered";
                                                  self->setNotificationMessage(deliveryFailedMessage);
                                              }
                                          });
        } else if (soundOn && self->outputs_.sound) {
            self->outputs_.sound->play(phaseEndSoundName);
        }
    };
    // The callbacks hold a QPointer because the service may be destroyed before an answer arrives.
    postToMain(this, [self, notificationsOn, finish] {
        if (!self) return;
        if (notificationsOn && self->outputs_.notifier) {
            self->outputs_.notifier->currentAuthorization([finish](NotificationAuthorization authorization) {
                finish(authorization == NotificationAuthorization::authorized ||
                       authorization == NotificationAuthorization::provisional);
            });
        } else {
            // Passing false leads straight to the sound branch without asking about permission.
            finish(false);
        }
    });
}

void PomodoroService::requestNotificationAuthorization() {
    QPointer<PomodoroService> self(this);
    postToMain(this, [self] {
        if (!self) return;
        const auto answer = [self](NotificationPermissionAnswer permission) {
            if (!self) return;
            if (permission == NotificationPermissionAnswer::failed) {
                qCDebug(timersLog()) << "notification permission could not be asked for";
                self->setNotificationMessage(permissionFailedMessage);
                return;
            }
            // A late answer after the user turned notifications off is ignored.
            if (!self->state_.settings.notificationsEnabled) return;
            self->setNotificationMessage(permission == NotificationPermissionAnswer::granted
                                             ? std::nullopt
                                             : std::optional<std::string>(permissionRefusedMessage));
        };
        if (self->outputs_.notifier) {
            self->outputs_.notifier->requestAuthorization(answer);
        } else {
            // Without a notifier the user gets the same message as after a refusal.
            answer(NotificationPermissionAnswer::refused);
        }
    });
}

void PomodoroService::setNotificationMessage(std::optional<std::string> message) {
    // Setting the same message again emits nothing, so listeners hear only real changes.
    if (message == notificationMessage_) return;
    notificationMessage_ = std::move(message);
    emit notificationMessageChanged();
}

}  // namespace perchlight
