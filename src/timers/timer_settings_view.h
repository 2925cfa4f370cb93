#pragma once

#include <QWidget>

class QLabel;

namespace perchlight {

class CountdownTimerService;
class LabelledStepper;
class SettingsButton;
class TimerWarningOptions;

// The Timer page of the settings window: the countdown with its state and
// time left, start/pause/resume and reset, its length, and the silent warning
// through the same options as the card's popover. Every change goes to the
// countdown service, which normalises, saves and publishes it; the page reads
// the service's state at its date, so the time left follows the service's
// half-second refresh without a clock of its own.
class TimerSettingsView final : public QWidget {
    Q_OBJECT
public:
    explicit TimerSettingsView(CountdownTimerService& timer, QWidget* parent = nullptr);

    // Whether the Timer card is among the enabled corner apps: without it the
    // main button is disabled.
    void setAppEnabled(bool enabled);

    QLabel* statusTitle() const { return status_; }
    QLabel* remainingTime() const { return remaining_; }
    SettingsButton* mainButton() const { return main_; }
    SettingsButton* resetButton() const { return reset_; }
    LabelledStepper* durationStepper() const { return duration_; }
    TimerWarningOptions* warningOptions() const { return warning_; }

    void refresh();

private:
    QWidget* makeStatusCard();
    QWidget* makeDurationCard();
    QWidget* makeWarningCard();
    void refreshTime();

    CountdownTimerService& timer_;
    bool appEnabled_ = true;
    QLabel* status_ = nullptr;
    QLabel* remaining_ = nullptr;
    SettingsButton* main_ = nullptr;
    SettingsButton* reset_ = nullptr;
    LabelledStepper* duration_ = nullptr;
    TimerWarningOptions* warning_ = nullptr;
};

}  // namespace perchlight
