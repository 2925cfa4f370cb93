#pragma once

#include <QWidget>

class QLabel;

namespace perchlight {

class SettingsButton;
class SettingsToggle;
class UpdateService;

// The Updates section at the end of the General page: the version line, the
// automatic-checks switch, "Check for Updates…" and, in a build without an
// update framework, a note saying so. Follows the service live.
class UpdatesSettingsView final : public QWidget {
    Q_OBJECT
public:
    // `buildVersion` goes in the parentheses of the version line.
    UpdatesSettingsView(UpdateService& updates, const QString& shortVersion, const QString& buildVersion,
                        QWidget* parent = nullptr);

    SettingsToggle* automaticSwitch() const { return automatic_; }
    SettingsButton* checkButton() const { return check_; }
    // The "not available" note; null in a configured build.
    QLabel* note() const { return note_; }
    QString versionLine() const;

private:
    void refresh();

    UpdateService& updates_;
    QLabel* version_ = nullptr;
    SettingsToggle* automatic_ = nullptr;
    SettingsButton* check_ = nullptr;
    QLabel* note_ = nullptr;
};

}  // namespace perchlight
