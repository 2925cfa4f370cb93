/*
 * Builds the card that turns one app on or off and brings it to the corner. Clicks go to the
 * model, and refresh() reads the state back, after a switch click and on signals from the model
 * and its preferences. The controls thus show what the model holds, not what was pressed.
 */
#include "settingswindow/app_enable_settings_view.h"
#include "platform/qt_text.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "shell/app_model.h"

namespace perchlight {

namespace {}  // namespace

QString AppEnableSettingsView::enableTitle(CornerApp app) { return QStringLiteral("Enable ") + qt(cornerAppName(app)); }

QString AppEnableSettingsView::note(CornerApp app) {
    // An empty string tells the constructor to add no note widget at all.
    if (app != CornerApp::timer && app != CornerApp::pomodoro) return {};
    return QStringLiteral("Switching apps keeps the timer running. Disabling ") + qt(cornerAppName(app)) +
           QStringLiteral(" pauses it and saves the remaining time.");
}

AppEnableSettingsView::AppEnableSettingsView(AppModel& model, CornerApp app, QWidget* parent)
    : SettingsCard(parent), model_(model), app_(app) {
    stack()->setContentsMargins(16, 16, 16, 16);
    stack()->setSpacing(10);

    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    QLabel* title = settingsLabel(enableTitle(app), 13, QFont::Medium);
    switch_ = new SettingsToggle;
    switch_->setObjectName(QStringLiteral("enableApp"));
    switch_->setAccessibleName(enableTitle(app));
    title->setBuddy(switch_);
    line->addWidget(title);
    line->addWidget(switch_);
    line->addStretch(1);
    show_ = new SettingsButton(QStringLiteral("Show in corner"));
    show_->setCompact(true);
    line->addWidget(show_);
    addWidget(row);

    const QString noteText = note(app);
    if (!noteText.isEmpty()) addWidget(settingsNote(noteText, 11));

    // clicked comes from the user, not from setChecked(), so refresh() can set the switch without
    // writing to the model again. The direct refresh() also covers a click after which the model
    // signals nothing.
    connect(switch_, &QAbstractButton::clicked, this, [this](bool on) {
        model_.setApp(app_, on);
        refresh();
    });
    connect(show_, &QAbstractButton::clicked, this, [this] { model_.selectApp(app_, true); });
    connect(&model_.preferences(), &Preferences::appsChanged, this, &AppEnableSettingsView::refresh);
    connect(&model_, &AppModel::changed, this, &AppEnableSettingsView::refresh);
    refresh();
}

void AppEnableSettingsView::refresh() {
    // The button has already flipped itself when clicked; if the app's effective state did not
    // follow, this puts it back.
    const bool enabled = model_.effectiveApps().isEnabled(app_);
    switch_->setChecked(enabled);
    show_->setEnabled(enabled);
}

}  // namespace perchlight
