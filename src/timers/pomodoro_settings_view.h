#pragma once

#include <array>

#include <QWidget>

class QLabel;
class QLineEdit;
class QTimer;

namespace perchlight {

class LabelledStepper;
class PomodoroService;
class SettingsButton;
class SettingsToggle;

// The Pomodoro page of the settings window: the running Pomodoro with its
// controls and today's totals, clearing the cycle, the task, the phase and
// cycle lengths, automatic starts, pausing during sleep, the phase-end sound,
// completion notifications and the service's notification message. It keeps
// nothing of its own: every edit goes to the service, which normalises and
// saves it at once, and the page shows the service's state again.
class PomodoroSettingsView final : public QWidget {
    Q_OBJECT
public:
    explicit PomodoroSettingsView(PomodoroService& service, QWidget* parent = nullptr);

    // Whether the Pomodoro card is among the enabled corner apps: without it
    // the start, restart and skip buttons are disabled.
    void setAppEnabled(bool enabled);

    SettingsButton* startPauseButton() const { return startPause_; }
    SettingsButton* restartButton() const { return restart_; }
    SettingsButton* skipButton() const { return skip_; }
    SettingsButton* clearCycleButton() const { return clearCycle_; }
    QLineEdit* taskField() const { return task_; }
    // In the order of the durations card and the options card.
    LabelledStepper* durationStepper(std::size_t row) const { return steppers_.at(row); }
    SettingsToggle* optionSwitch(std::size_t row) const { return switches_.at(row); }
    QLabel* phaseLine() const { return phaseLine_; }
    QLabel* runStateWord() const { return runStateWord_; }
    QLabel* remainingTime() const { return remaining_; }
    QLabel* totalsLine() const { return totals_; }
    QLabel* notificationMessage() const { return message_; }
    // The time and totals redraw on a clock only while the page is shown.
    bool isClockRunning() const;

    void refresh();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* makeStatusCard();
    QWidget* makeCycleCard();
    QWidget* makeTaskField();
    QWidget* makeDurationsCard();
    QWidget* makeOptionsCard();
    void refreshClock();
    void scheduleClock();

    PomodoroService& service_;
    bool appEnabled_ = true;
    bool refreshing_ = false;
    SettingsButton* startPause_ = nullptr;
    SettingsButton* restart_ = nullptr;
    SettingsButton* skip_ = nullptr;
    SettingsButton* clearCycle_ = nullptr;
    QLineEdit* task_ = nullptr;
    std::array<LabelledStepper*, 4> steppers_{};
    std::array<SettingsToggle*, 5> switches_{};
    QLabel* phaseLine_ = nullptr;
    QLabel* runStateWord_ = nullptr;
    QLabel* remaining_ = nullptr;
    QLabel* totals_ = nullptr;
    QLabel* message_ = nullptr;
    QTimer* clock_ = nullptr;
};

}  // namespace perchlight
