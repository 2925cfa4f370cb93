/*
 * Builds the Pomodoro settings page and keeps it in step with a PomodoroService. Buttons,
 * steppers, switches and the task field pass their changes to the service, and refresh() copies
 * the service's state back into the widgets, so the service stays the one source of truth.
 * refresh() runs at the end of construction, on the service's two signals and after edits made
 * here. Between those calls a single-shot timer redraws the remaining time and the totals; it is
 * armed only while the page is visible.
 */
#include "timers/pomodoro_settings_view.h"
#include "platform/qt_text.h"

#include <cmath>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "settings/settings_kit.h"
#include "timers/labelled_stepper.h"
#include "timers/pomodoro_service.h"
#include "timers/pomodoro_texts.h"
#include "timers/timer_page_widgets.h"
#include "timers/timer_settings_rows.h"

namespace perchlight {

namespace {}  // namespace

// The make functions fill the member pointers that refresh() dereferences without a check, so they
// all have to run before the refresh() at the end. That first refresh() leaves the clock unarmed
// if the page is still hidden, because scheduleClock() then returns early; showEvent() starts it.
PomodoroSettingsView::PomodoroSettingsView(PomodoroService& service, QWidget* parent)
    : QWidget(parent), service_(service), clock_(new QTimer(this)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new SettingsPage;
    outer->addWidget(page);

    page->add(settingsPageTitle(QStringLiteral("Pomodoro")));
    page->add(makeStatusCard());
    page->add(makeCycleCard());
    page->add(makeTaskField());
    page->add(makeDurationsCard());
    page->add(settingsNote(QStringLiteral("Duration changes apply to the next phase or Restart. Cycle length "
                                          "changes apply to the next cycle."),
                           10));
    page->add(makeOptionsCard());
    message_ = settingsNote(QString(), 11);
    page->add(message_);
    page->addStretch();

    // Single-shot, because scheduleClock() works out a new delay after each tick; a fixed interval
    // would drift away from the changes of the displayed second.
    clock_->setSingleShot(true);
    clock_->setTimerType(Qt::CoarseTimer);
    connect(clock_, &QTimer::timeout, this, [this] {
        refreshClock();
        scheduleClock();
    });
    connect(&service_, &PomodoroService::stateChanged, this, &PomodoroSettingsView::refresh);
    connect(&service_, &PomodoroService::notificationMessageChanged, this, &PomodoroSettingsView::refresh);
    refresh();
}

QWidget* PomodoroSettingsView::makeStatusCard() {
    phaseLine_ = timerPageLabel(QString(), 13, QFont::Medium);
    runStateWord_ = timerPageLabel(QString(), 11, QFont::Normal, SettingsColor::secondaryText);
    remaining_ = timerPageClock();
    startPause_ = new SettingsButton(QString(), SettingsButtonEmphasis::primary);
    restart_ = new SettingsButton(QStringLiteral("Restart"));
    skip_ = new SettingsButton(QStringLiteral("Skip phase"));
    const TimerStatusCard status =
        makeTimerStatusCard(phaseLine_, runStateWord_, remaining_, {startPause_, restart_, skip_});
    // These handlers do not call refresh(); a new button title or phase text reaches the page
    // through the signals connected in the constructor.
    connect(startPause_, &QPushButton::clicked, this, [this] { service_.startOrPause(); });
    connect(restart_, &QPushButton::clicked, this, [this] { service_.restartPhase(); });
    connect(skip_, &QPushButton::clicked, this, [this] { service_.skipPhase(); });

    totals_ = settingsNote(QString(), 11);
    status.stack->addWidget(totals_);
    return status.card;
}

QWidget* PomodoroSettingsView::makeCycleCard() {
    clearCycle_ = new SettingsButton(QStringLiteral("Clear cycle"));
    connect(clearCycle_, &QPushButton::clicked, this, [this] { service_.clearCycle(); });
    auto* card = new SettingsCard;
    card->addRow(
        new SettingsRow(QStringLiteral("Current cycle"),
                        QStringLiteral("Reset the timer and hide the cycle bar. Daily totals are kept."), clearCycle_),
        false);
    return card;
}

// The field is followed through textEdited, which Qt emits for the user's typing but not for
// setText(), so writing the task back in refresh() cannot trigger another save.
QWidget* PomodoroSettingsView::makeTaskField() {
    auto* holder = new QWidget;
    auto* stack = new QVBoxLayout(holder);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    QLabel* label = timerPageLabel(QStringLiteral("Task (optional)"), 12, QFont::Medium);
    task_ = new QLineEdit;
    task_->setPlaceholderText(QStringLiteral("Task name"));
    task_->setAccessibleName(QStringLiteral("Task (optional)"));
    label->setBuddy(task_);
    followSettingsAppearance(task_, [] {
        return QStringLiteral(
                   "QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 6px; "
                   "padding: 4px 6px; font-size: 12px; selection-background-color: %4; }")
            .arg(cssColor(kitColor(SettingsColor::cardFill)), cssColor(kitColor(SettingsColor::primaryText)),
                 cssColor(kitColor(SettingsColor::cardBorder)), cssColor(kitColor(SettingsColor::accent, 0.4)));
    });
    // Every keystroke is saved; the service cuts the task to its limit.
    connect(task_, &QLineEdit::textEdited, this, [this](const QString& value) {
        const std::string task = value.toStdString();
        service_.updateSettings([&task](PomodoroSettings& settings) { settings.task = task; });
        refresh();  // past the limit the state stays as it was: show what was kept
    });
    stack->addWidget(label);
    stack->addWidget(task_);
    return holder;
}

// The lambdas hold a reference to the table row, so the rows have to outlive the page. steppers_
// has four places and is indexed unchecked here, so a longer row table needs a larger array.
QWidget* PomodoroSettingsView::makeDurationsCard() {
    auto* card = new SettingsCard;
    for (std::size_t index = 0; index < pomodoroDurationRows().size(); ++index) {
        const PomodoroDurationRow& row = pomodoroDurationRows()[index];
        auto* stepper = new LabelledStepper(row.minimum, row.maximum,
                                            [&row](long long value) { return qt(pomodoroDurationLabel(row, value)); });
        connect(stepper, &LabelledStepper::stepped, this, [this, &row](long long value) {
            service_.updateSettings([&row, value](PomodoroSettings& settings) { settings.*row.field = value; });
            refresh();
        });
        steppers_[index] = stepper;
        if (index > 0) card->addWidget(timerPageDivider());
        card->addWidget(new SettingsRow(QString::fromUtf8(row.title), QString::fromUtf8(row.subtitle), stepper));
    }
    return card;
}

QWidget* PomodoroSettingsView::makeOptionsCard() {
    auto* card = new SettingsCard;
    for (std::size_t index = 0; index < pomodoroOptionRows().size(); ++index) {
        const PomodoroOptionRow& row = pomodoroOptionRows()[index];
        auto* toggle = new SettingsToggle;
        toggle->setAccessibleName(QString::fromUtf8(row.switchLabel));
        // The notifications switch goes through its own service call, while the others write their
        // settings field through the row's member pointer.
        const bool isNotifications = row.field == &PomodoroSettings::notificationsEnabled;
        connect(toggle, &QAbstractButton::toggled, this, [this, &row, isNotifications](bool on) {
            // setChecked() in refresh() emits toggled when it changes a switch; without this
            // return, showing a state would write it back to the service.
            if (refreshing_) return;
            if (isNotifications) {
                service_.setNotificationsEnabled(on);
            } else {
                service_.updateSettings([&row, on](PomodoroSettings& settings) { settings.*row.field = on; });
            }
            refresh();
        });
        switches_[index] = toggle;
        if (index > 0) card->addWidget(timerPageDivider());
        // Asked once, while the card is built: the subtitle does not change if the answer does
        // later.
        const bool silent = row.field == &PomodoroSettings::soundEnabled && !service_.canPlaySound();
        const char* subtitle = silent ? pomodoroNoSoundNote : row.subtitle;
        card->addWidget(new SettingsRow(QString::fromUtf8(row.title), QString::fromUtf8(subtitle), toggle));
    }
    return card;
}

void PomodoroSettingsView::setAppEnabled(bool enabled) {
    appEnabled_ = enabled;
    refresh();
}

void PomodoroSettingsView::refresh() {
    refreshing_ = true;
    const PomodoroState& state = service_.state();
    phaseLine_->setText(qt(pomodoroPhaseLine(state)));
    runStateWord_->setText(qt(pomodoroRunStateWord(state)));
    startPause_->setText(qt(pomodoroMainButtonTitle(state)));
    startPause_->updateGeometry();
    for (SettingsButton* button : {startPause_, restart_, skip_}) button->setEnabled(appEnabled_);
    // Does not depend on appEnabled_, so an engaged cycle can still be cleared when the Pomodoro
    // card is off.
    clearCycle_->setEnabled(state.isEngaged());

    const QString task = qt(state.settings.task);
    if (task_->text() != task) task_->setText(task);  // keeps the cursor while the user types

    for (std::size_t index = 0; index < pomodoroDurationRows().size(); ++index)
        steppers_[index]->setValue(state.settings.*pomodoroDurationRows()[index].field);
    for (std::size_t index = 0; index < pomodoroOptionRows().size(); ++index)
        switches_[index]->setChecked(state.settings.*pomodoroOptionRows()[index].field);

    const auto& message = service_.notificationMessage();
    message_->setText(message ? qt(*message) : QString());
    message_->setVisible(message.has_value());
    refreshClock();
    // A start, a pause or a new phase moves the next change of the displayed second, so the clock
    // is set anew with each refresh.
    scheduleClock();
    refreshing_ = false;
}

void PomodoroSettingsView::refreshClock() {
    const PomodoroState& state = service_.state();
    const Date now = service_.now();
    remaining_->setText(qt(minutesSecondsText(state.remaining(now))));
    totals_->setText(qt(pomodoroTotalsLine(state, now, service_.calendar())));
}

bool PomodoroSettingsView::isClockRunning() const { return clock_->isActive(); }

void PomodoroSettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The clock stood still while the page was hidden, so the texts are brought up to date before
    // the next tick is planned.
    refreshClock();
    scheduleClock();
}

// The settings window is kept when closed, and this page with it: a hidden
// page must not wake the app every second while a phase runs.
void PomodoroSettingsView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    clock_->stop();
}

// Arms the next redraw. Starting an active timer replaces its pending tick, so repeated calls do
// not pile up.
void PomodoroSettingsView::scheduleClock() {
    if (!isVisible()) return;
    int delay = pomodoroRedrawSeconds(service_.state()) * 1000;
    if (service_.state().isRunning()) {
        // Just after the rounded-up seconds change.
        const double remaining = service_.state().remaining(service_.now());
        const double fraction = remaining - std::floor(remaining);
        // With 90.25 s left the fraction is 0.25, so the delay is 250 + 15 = 265 ms and the tick
        // finds about 89.985 s left: the 15 ms carry it past the boundary. A fraction of 0.001 or
        // less counts as a whole second, which avoids an extra tick almost at once.
        delay = static_cast<int>(std::lround((fraction > 0.001 ? fraction : 1.0) * 1000)) + 15;
    }
    clock_->start(delay);
}

}  // namespace perchlight
