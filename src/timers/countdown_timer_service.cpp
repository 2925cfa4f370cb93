#include "timers/countdown_timer_service.h"

#include <QTimer>

#include <nlohmann/json.hpp>

#include "platform/key_value_store.h"
#include "timers/timers_log.h"

namespace perchlight {

CountdownTimerService::CountdownTimerService(KeyValueStore& defaults, bool isPreview, WallClock now, QObject* parent)
    : QObject(parent),
      defaults_(defaults),
      isPreview_(isPreview),
      now_(std::move(now)),
      state_(CountdownTimerSettings(1, std::nullopt)),
      date_(now_()) {
    // Nothing is written here; a record that completed while restoring is
    // saved with the next change.
    if (const auto record = defaults_.recordValue(storageKey)) {
        if (auto restored = CountdownTimerState::restore(*record, date_)) state_ = std::move(*restored);
    }
}

CountdownTimerService::~CountdownTimerService() = default;

template <typename Transition>
void CountdownTimerService::apply(Transition&& transition) {
    if (!isPreview_) {
        date_ = now_();
        emit dateChanged();
    }
    CountdownTimerState copy = state_;
    transition(copy, date_);
    if (!(copy == state_)) {
        state_ = copy;
        emit stateChanged();
        save();
    }
    updateTicker();
}

void CountdownTimerService::save() {
    try {
        // The store logs its own write failures.
        defaults_.setRecord(storageKey, nlohmann::json(state_));
    } catch (const nlohmann::json::exception& error) {
        // Nothing stored: the previous record stays.
        qCWarning(timersLog()) << "timer record not saved:" << error.what();
    }
}

void CountdownTimerService::setAvailable(bool available) {
    available_ = available;
    if (available) {
        updateTicker();  // a paused countdown stays paused
        return;
    }
    apply([](CountdownTimerState& state, Date date) { state.pause(date); });
}

void CountdownTimerService::startOrPause() {
    if (onInteraction) onInteraction();
    if (!available_) return;
    apply([](CountdownTimerState& state, Date date) {
        if (state.isRunning()) {
            state.pause(date);
        } else {
            state.start(date);
        }
    });
}

void CountdownTimerService::reset() {
    if (onInteraction) onInteraction();
    apply([](CountdownTimerState& state, Date) { state.reset(); });
}

void CountdownTimerService::configure(const CountdownTimerSettings& settings) {
    apply([&settings](CountdownTimerState& state, Date) { state.configure(settings); });
}

// The settings commands hand their values over unnormalised: configure
// normalises, and ignores them while the countdown runs or is paused.
void CountdownTimerService::setMinutes(std::int64_t minutes) {
    CountdownTimerSettings settings = state_.settings;
    settings.minutes = minutes;
    configure(settings);
}

void CountdownTimerService::setWarningEnabled(bool enabled) {
    CountdownTimerSettings settings = state_.settings;
    settings.warningMinutes = enabled ? std::optional<std::int64_t>(1) : std::nullopt;
    configure(settings);
}

void CountdownTimerService::setWarningMinutes(std::int64_t minutes) {
    CountdownTimerSettings settings = state_.settings;
    settings.warningMinutes = minutes;
    configure(settings);
}

void CountdownTimerService::adjustMinutes(std::int64_t change) {
    CountdownTimerSettings settings = state_.settings;
    // Saturate rather than overflow on absurd changes.
    if (change > 0 && settings.minutes > INT64_MAX - change) {
        settings.minutes = INT64_MAX;
    } else if (change < 0 && settings.minutes < INT64_MIN - change) {
        settings.minutes = INT64_MIN;
    } else {
        settings.minutes += change;
    }
    configure(settings);
}

void CountdownTimerService::updateSettings(const std::function<void(CountdownTimerSettings&)>& edit) {
    CountdownTimerSettings settings = state_.settings;
    edit(settings);
    configure(settings);
}

void CountdownTimerService::tick() {
    apply([](CountdownTimerState& state, Date date) { state.advance(date); });
}

void CountdownTimerService::updateTicker() {
    const bool shouldRun = available_ && state_.isRunning() && !isPreview_ && !suspended_;
    if (!shouldRun) {
        stopTicker();
        return;
    }
    if (ticker_) return;
    ticker_ = new QTimer(this);
    ticker_->setInterval(500);
    // Precise: the views' second digits must not lag visibly.
    ticker_->setTimerType(Qt::PreciseTimer);
    connect(ticker_, &QTimer::timeout, this, [this] { tick(); });
    ticker_->start();
}

void CountdownTimerService::stopTicker() {
    if (!ticker_) return;
    ticker_->stop();
    ticker_->deleteLater();  // may be inside its own timeout
    ticker_ = nullptr;
}

void CountdownTimerService::systemWillSleep() {
    suspended_ = true;
    updateTicker();
}

void CountdownTimerService::systemDidWake() {
    suspended_ = false;
    tick();
}

void CountdownTimerService::prepareForTermination() {
    // Neither paused nor saved again: the stored deadline carries the run
    // across the relaunch.
    suspended_ = true;
    updateTicker();
}

}  // namespace perchlight
