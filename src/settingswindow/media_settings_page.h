#pragma once

#include <array>

#include <QWidget>

#include "core/playback_snapshot.h"
#include "settingswindow/settings_environment.h"

class QLabel;

namespace perchlight {

class AppModel;
class AppEnableSettingsView;
class SettingsToggle;

// The media card's page: its switches, whether the app sees what plays, what
// controlling Music and Spotify takes, and what the browser controls do.
// Status is read live from the media service.
class MediaSettingsPage final : public QWidget {
    Q_OBJECT
public:
    MediaSettingsPage(AppModel& model, SettingsEnvironment environment, QWidget* parent = nullptr);

    AppEnableSettingsView* enableCard() const { return enable_; }
    SettingsToggle* hideWhenPausedSwitch() const { return hideWhenPaused_; }
    SettingsToggle* artworkTintSwitch() const { return artworkTint_; }
    QString connectionStatus() const;
    bool connectionDotIsAccent() const { return dotAccent_; }
    QString playerStatus(ScriptablePlayer player) const;
    // Hidden while there is nothing to report.
    QLabel* commandError() const { return commandError_; }
    QLabel* pictureInPictureError() const { return pictureInPictureError_; }

private:
    QWidget* makeSwitchesCard();
    QWidget* makeStatusLine();
    QWidget* makePlayersSection();
    QWidget* makeAutomationCard();
    QWidget* makeBrowserCard();
    void refresh();

    AppModel& model_;
    SettingsEnvironment environment_;
    AppEnableSettingsView* enable_ = nullptr;
    SettingsToggle* hideWhenPaused_ = nullptr;
    SettingsToggle* artworkTint_ = nullptr;
    QWidget* dot_ = nullptr;
    bool dotAccent_ = false;
    QLabel* status_ = nullptr;
    std::array<QLabel*, 2> playerStatuses_{};
    QWidget* commandErrorRow_ = nullptr;
    QLabel* commandError_ = nullptr;
    QWidget* pictureInPictureErrorRow_ = nullptr;
    QLabel* pictureInPictureError_ = nullptr;
};

}  // namespace perchlight
