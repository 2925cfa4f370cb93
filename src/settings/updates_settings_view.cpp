/*
 * Builds the updates section and keeps its controls in step with the update service. User actions
 * go to the service, and its changed signal leads back to refresh, which re-reads the flags. The
 * view keeps no copy of them, only a reference to the service, which must outlive it.
 */
#include "settings/updates_settings_view.h"

#include <QVBoxLayout>

#include "settings/settings_kit.h"
#include "settings/update_service.h"

namespace perchlight {

UpdatesSettingsView::UpdatesSettingsView(UpdateService& updates, const QString& shortVersion,
                                         const QString& buildVersion, QWidget* parent)
    : QWidget(parent), updates_(updates) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);

    QWidget* header =
        settingsSectionHeader(QStringLiteral("Updates"), UpdateService::versionLine(shortVersion, buildVersion));
    // Found by object name, so it depends on the name the header gives its subtitle label;
    // versionLine returns an empty string if none is found.
    version_ = header->findChild<QLabel*>(QStringLiteral("sectionSubtitle"));
    stack->addWidget(header);

    auto* card = new SettingsCard;
    automatic_ = new SettingsToggle;
    automatic_->setAccessibleName(QStringLiteral("Check for updates automatically"));
    // The switch asks the updater; it shows what the updater then reports.
    connect(automatic_, &QAbstractButton::clicked, this, [this](bool on) {
        updates_.setAutomaticallyChecksForUpdates(on);
        // The click has already flipped the switch; re-reading the flag flips it back if the
        // updater did not take the change.
        refresh();
    });
    card->addRow(new SettingsRow(QStringLiteral("Check for updates automatically"), {}, automatic_));
    check_ = new SettingsButton(QStringLiteral("Check for Updates\u2026"));
    connect(check_, &QAbstractButton::clicked, this, [this] { updates_.checkForUpdates(); });
    card->addRow(new SettingsRow(QStringLiteral("Software updates"), {}, check_));
    stack->addWidget(card);

    if (!updates_.isConfigured()) {
        note_ = settingsNote(UpdateService::notAvailableNote(), 11);
        stack->addWidget(note_);
    }
    connect(&updates_, &UpdateService::changed, this, &UpdatesSettingsView::refresh);
    refresh();
}

QString UpdatesSettingsView::versionLine() const { return version_ ? version_->text() : QString(); }

// setChecked does not emit clicked, so updating the switch here cannot send a new request to the
// service.
void UpdatesSettingsView::refresh() {
    automatic_->setEnabled(updates_.isConfigured());
    automatic_->setChecked(updates_.automaticallyChecksForUpdates());
    check_->setEnabled(updates_.canCheckForUpdates());
}

}  // namespace perchlight
