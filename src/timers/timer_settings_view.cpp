/*
 * Lays out the Timer settings page and keeps it in step with the countdown service. The make
 * functions create the cards and fill in the widget pointers, which refresh then uses without
 * checking them, so the cards must exist before the first refresh. A click or step calls the
 * service, and the page shows the result by reading the state back. A state change refreshes the
 * controls, while a date change rewrites only the time left.
 */
#include "timers/timer_settings_view.h"
#include "platform/qt_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "settings/settings_kit.h"
#include "timers/countdown_timer_service.h"
#include "timers/labelled_stepper.h"
#include "timers/timer_page_widgets.h"
#include "timers/timer_settings_rows.h"
#include "timers/timer_warning_options.h"

namespace perchlight {

namespace {}  // namespace

TimerSettingsView::TimerSettingsView(CountdownTimerService& timer, QWidget* parent) : QWidget(parent), timer_(timer) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new SettingsPage;
    outer->addWidget(page);

    page->add(settingsPageTitle(QStringLiteral("Timer")));
    page->add(makeStatusCard());
    page->add(makeDurationCard());
    page->add(makeWarningCard());
    page->add(settingsNote(QStringLiteral("The red fill and minute marks show time passing. A progress bar stays "
                                          "visible when you switch apps. The warning light rises above the corner, "
                                          "including when minimized, and rotates silently until zero."),
                           11));
    page->add(settingsNote(QStringLiteral("The countdown continues during sleep and after reopening Perchlight. "
                                          "Disabling Timer pauses it. Reset to change the duration or warning while "
                                          "a timer is active."),
                           11));
    page->addStretch();

    connect(&timer_, &CountdownTimerService::stateChanged, this, &TimerSettingsView::refresh);
    // The date moves far more often than the state, so this path leaves the buttons and the
    // stepper alone.
    connect(&timer_, &CountdownTimerService::dateChanged, this, &TimerSettingsView::refreshTime);
    refresh();
}

QWidget* TimerSettingsView::makeStatusCard() {
    status_ = timerPageLabel(QString(), 13, QFont::Medium);
    auto* subtitle = timerPageLabel(QStringLiteral("One timer, across all your apps."), 11, QFont::Normal,
                                    SettingsColor::secondaryText);
    remaining_ = timerPageClock();
    // The title is empty until the constructor's refresh sets it from the state.
    main_ = new SettingsButton(QString(), SettingsButtonEmphasis::primary);
    reset_ = new SettingsButton(QStringLiteral("Reset"));
    const TimerStatusCard status = makeTimerStatusCard(status_, subtitle, remaining_, {main_, reset_});
    // One button starts, pauses and resumes; the service picks the action from its state, and the
    // new title comes with refresh.
    connect(main_, &QPushButton::clicked, this, [this] { timer_.startOrPause(); });
    connect(reset_, &QPushButton::clicked, this, [this] { timer_.reset(); });
    return status.card;
}

QWidget* TimerSettingsView::makeDurationCard() {
    duration_ = new LabelledStepper(CountdownTimerSettings::minimumMinutes, CountdownTimerSettings::maximumMinutes,
                                    [](long long minutes) { return qt(timerDurationLabel(minutes)); });
    connect(duration_, &LabelledStepper::stepped, this, [this](long long minutes) {
        timer_.setMinutes(minutes);
        // Puts the stepper on the minutes the service now holds, which need not be the number
        // asked for.
        refresh();
    });
    auto* card = new SettingsCard;
    card->addRow(
        new SettingsRow(QStringLiteral("Duration"), QStringLiteral("Your last choice is remembered."), duration_),
        false);
    return card;
}

QWidget* TimerSettingsView::makeWarningCard() {
    auto* card = new SettingsCard;
    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(18, 18, 18, 18);
    // The options get the service themselves, so refresh has nothing to update here.
    warning_ = new TimerWarningOptions(timer_);
    stack->addWidget(warning_);
    card->addWidget(content);
    return card;
}

void TimerSettingsView::setAppEnabled(bool enabled) {
    // Only the page's own flag changes; the service is not told, and Reset stays governed by the
    // run state.
    appEnabled_ = enabled;
    refresh();
}

void TimerSettingsView::refresh() {
    const CountdownTimerState& state = timer_.state();
    status_->setText(qt(timerStatusTitle(state)));
    main_->setText(qt(timerMainButtonTitle(state)));
    // The titles differ in length, so the layout is told to ask for the button's size again.
    main_->updateGeometry();
    main_->setEnabled(appEnabled_);
    // Reset is also offered once the countdown has completed, since that state is not ready
    // either.
    reset_->setEnabled(state.runState != CountdownRunState::ready);
    duration_->setValue(state.settings.minutes);
    // While a countdown is engaged its length is locked, but the stepper still shows it.
    duration_->setEnabled(!state.isEngaged());
    refreshTime();
}

// Reads the time at the service's own date rather than the wall clock, so the digits agree with
// the progress line, which uses the same date.
void TimerSettingsView::refreshTime() { remaining_->setText(qt(timer_.state().countdown(timer_.date()))); }

}  // namespace perchlight
