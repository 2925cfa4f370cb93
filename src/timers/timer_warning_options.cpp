/*
 * Builds the switch, the stepper and the note once and then keeps them in step with the countdown
 * service. A change by the user goes to the service first, and the controls are then filled again
 * from the service's state, so they hold no settings of their own. A state change from elsewhere
 * takes the same way back through refresh().
 */
#include "timers/timer_warning_options.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "settings/settings_kit.h"
#include "timers/countdown_timer_service.h"
#include "timers/labelled_stepper.h"
#include "timers/timer_card_content.h"

namespace perchlight {

TimerWarningOptions::TimerWarningOptions(CountdownTimerService& timer, QWidget* parent)
    : QWidget(parent),
      timer_(timer),
      switch_(new SettingsToggle),
      stepper_(
          new LabelledStepper(1, 1, [](long long value) { return QStringLiteral("When %1 min remain").arg(value); })),
      note_(settingsNote(QString(), 11)) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);

    auto* toggleRow = new QHBoxLayout;
    toggleRow->setContentsMargins(0, 0, 0, 0);
    auto* title = settingsNote(QStringLiteral("Warning light"), 12, SettingsColor::primaryText);
    title->setWordWrap(false);
    QFont titleFont = title->font();
    titleFont.setWeight(QFont::Medium);
    title->setFont(titleFont);
    title->setBuddy(switch_);
    switch_->setAccessibleName(QStringLiteral("Warning light"));
    toggleRow->addWidget(title, 1, Qt::AlignVCenter);
    toggleRow->addWidget(switch_, 0, Qt::AlignVCenter);
    stack->addLayout(toggleRow);
    stack->addWidget(stepper_, 0, Qt::AlignLeft);
    note_->setWordWrap(true);
    stack->addWidget(note_);

    connect(switch_, &QAbstractButton::toggled, this, [this](bool on) {
        // setChecked() in refresh() also emits toggled; without this guard the service would get
        // its own state back as a user's change.
        if (refreshing_) return;
        timer_.setWarningEnabled(on);
        refresh();  // shows the service's answer even when it kept the state
    });
    connect(stepper_, &LabelledStepper::stepped, this, [this](long long minutes) {
        timer_.setWarningMinutes(minutes);
        refresh();
    });
    connect(&timer_, &CountdownTimerService::stateChanged, this, &TimerWarningOptions::refresh);
    refresh();
}

void TimerWarningOptions::refresh() {
    refreshing_ = true;
    const CountdownTimerState& state = timer_.state();
    const CountdownTimerSettings& settings = state.settings;
    switch_->setChecked(settings.warningMinutes.has_value());
    switch_->setEnabled(timerWarningToggleEnabled(state));

    const bool showsStepper = timerWarningStepperShown(settings);
    // Must be read before setVisible() below. isHidden() is the stepper's own flag, while
    // isVisible() would be false whenever the page is off screen.
    const bool rowsChange = showsStepper == stepper_->isHidden();
    stepper_->setVisible(showsStepper);
    // The largest warning is one minute less than the countdown: 10 minutes allow 1 to 9. For 1
    // minute, max(1, 0) keeps the range at 1 to 1.
    stepper_->setRange(1, std::max<long long>(1, settings.minutes - 1));
    stepper_->setValue(settings.warningMinutes.value_or(1));
    stepper_->setEnabled(!state.isEngaged());

    const QString note = QString::fromStdString(timerWarningNote(state));
    const bool noteChanges = note != note_->text();
    note_->setText(note);
    refreshing_ = false;
    // A changed note counts too, since its wrapped text may need another height.
    if (rowsChange || noteChanges) emit rowsChanged();
}

}  // namespace perchlight
