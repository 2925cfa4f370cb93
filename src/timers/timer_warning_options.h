#pragma once

#include <QWidget>

class QLabel;

namespace perchlight {

class CountdownTimerService;
class LabelledStepper;
class SettingsToggle;

// The silent warning's options: a "Warning light" switch, the minutes before
// the end at which it comes on, and a note saying what can be changed now.
// The Timer card shows it in its warning popover and the Timer settings page
// in its warning card. It reads the countdown service and sends each change to
// it; the service keeps the pair valid and ignores changes while the countdown
// runs or is paused, when the controls are disabled too.
class TimerWarningOptions final : public QWidget {
    Q_OBJECT
public:
    explicit TimerWarningOptions(CountdownTimerService& timer, QWidget* parent = nullptr);

    SettingsToggle* warningSwitch() const { return switch_; }
    LabelledStepper* minutesStepper() const { return stepper_; }
    QLabel* note() const { return note_; }

    void refresh();

signals:
    // The minutes row was shown or hidden: the options need another height.
    void rowsChanged();

private:
    CountdownTimerService& timer_;
    SettingsToggle* switch_;
    LabelledStepper* stepper_;
    QLabel* note_;
    bool refreshing_ = false;
};

}  // namespace perchlight
