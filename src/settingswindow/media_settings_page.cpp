/*
 * Builds the Media page and shows the live state of playback on it. The constructor lays out the
 * cards, connects the signals of the preferences, the model, the media feature and its service,
 * and then calls refresh. Each of those signals leads to the same refresh, which reads everything
 * again instead of tracking what changed. Player installation and Picture in Picture errors come
 * from callbacks in the environment, which may be empty. The feature and its service may be
 * missing too, and the page then shows a stopped connection.
 */
#include "settingswindow/media_settings_page.h"
#include "platform/qt_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "media/now_playing_service.h"
#include "settings/settings_kit.h"
#include "settings/settings_symbol.h"
#include "settingswindow/app_enable_settings_view.h"
#include "settingswindow/settings_page_texts.h"
#include "shell/app_model.h"

namespace perchlight {

namespace {

// Gives the player's slot in playerStatuses_: music is 0 and any other player is 1. Building and
// refreshing both go through it, so a label always belongs to the same player.
std::size_t indexOf(ScriptablePlayer player) { return player == ScriptablePlayer::music ? 0 : 1; }

// The status dot: accent while connected, the secondary grey otherwise.
class StatusDot final : public QWidget {
public:
    // Keeps a reference, not a copy, so the bool must outlive the dot. Changing the bool repaints
    // nothing by itself; its owner has to call update() afterwards.
    explicit StatusDot(const bool& accent) : accent_(accent) { setFixedSize(6, 6); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The colour is picked at paint time, so the dot shows whatever the owner's bool holds at
        // that moment.
        painter.setBrush(accent_ ? kitColor(SettingsColor::accent) : kitSecondary());
        painter.drawEllipse(rect());
    }

private:
    const bool& accent_;
};

// The rounded square behind a player's symbol.
class SymbolTile final : public QWidget {
public:
    explicit SymbolTile(std::string_view symbol) {
        setFixedSize(34, 34);
        auto* layout = new QHBoxLayout(this);
        // The margins leave exactly the symbol's size: 34 - 2 * 8 = 18.
        layout->setContentsMargins(8, 8, 8, 8);
        layout->addWidget(new SettingsSymbol(symbol, 18, SettingsColor::accent));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kitColor(SettingsColor::accent, 0.08));
        painter.drawRoundedRect(rect(), 9, 9);
    }
};

}  // namespace

// The environment is moved into a member because refresh calls its callbacks again each time. The
// parameter is empty-handed after that, so the body must use environment_.
MediaSettingsPage::MediaSettingsPage(AppModel& model, SettingsEnvironment environment, QWidget* parent)
    : QWidget(parent), model_(model), environment_(std::move(environment)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new SettingsPage;
    outer->addWidget(page);

    page->add(settingsPageTitle(QStringLiteral("Media")));
    enable_ = new AppEnableSettingsView(model_, CornerApp::media);
    page->add(enable_);
    page->add(makeSwitchesCard());
    page->add(makeStatusLine());
    page->add(settingsNote(
        QStringLiteral("Two fingers: swipe left/right to switch players; up/down to seek 10 seconds."), 11));
    page->add(makePlayersSection());
    page->add(makeAutomationCard());
    // settingsSymbolLine returns the row and sets commandError_ to the label inside it. refresh
    // writes the text to the label but shows or hides the whole row.
    commandErrorRow_ = settingsSymbolLine(SettingsColor::accent, commandError_);
    page->add(commandErrorRow_);
    page->add(makeBrowserCard());
    page->add(settingsNote(QStringLiteral("Other players use the system\u2019s active playback session. A browser may "
                                          "expose only its latest media tab."),
                           11));

    connect(&model_.preferences(), &Preferences::changed, this, &MediaSettingsPage::refresh);
    connect(&model_, &AppModel::changed, this, &MediaSettingsPage::refresh);
    // The media service's own changes reach the model only while it forwards
    // them; the page listens directly so its status lines stay live.
    if (MediaFeature* media = model_.media())
        connect(media, &FeatureService::changed, this, &MediaSettingsPage::refresh);
    // The feature may exist before or without a service. These connections are made once, here, to
    // the service present when the page is built.
    if (model_.media() && model_.media()->service()) {
        NowPlayingService* service = model_.media()->service();
        connect(service, &NowPlayingService::connectionChanged, this, &MediaSettingsPage::refresh);
        connect(service, &NowPlayingService::snapshotChanged, this, &MediaSettingsPage::refresh);
        connect(service, &NowPlayingService::commandErrorChanged, this, &MediaSettingsPage::refresh);
        connect(service, &NowPlayingService::automationPermissionsChanged, this, &MediaSettingsPage::refresh);
    }
    // Must stay last: refresh uses the labels, rows and switches made above without null checks,
    // and it gives them their first values.
    refresh();
}

QWidget* MediaSettingsPage::makeSwitchesCard() {
    auto* card = new SettingsCard;
    hideWhenPaused_ = new SettingsToggle;
    hideWhenPaused_->setAccessibleName(QStringLiteral("Hide Media when paused"));
    // clicked comes from the user's action and not from setChecked, so refresh can set both
    // switches without writing the preferences again.
    connect(hideWhenPaused_, &QAbstractButton::clicked, this,
            [this](bool on) { model_.preferences().setHideWhenPaused(on); });
    card->addRow(new SettingsRow(QStringLiteral("Hide Media when paused"),
                                 QStringLiteral("Active Pomodoro timers stay visible."), hideWhenPaused_));
    artworkTint_ = new SettingsToggle;
    artworkTint_->setAccessibleName(QStringLiteral("Use album artwork colors"));
    connect(artworkTint_, &QAbstractButton::clicked, this,
            [this](bool on) { model_.preferences().setArtworkTint(on); });
    card->addRow(new SettingsRow(QStringLiteral("Use album artwork colors"), {}, artworkTint_));
    return card;
}

QWidget* MediaSettingsPage::makeStatusLine() {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    // The dot is bound to the member dotAccent_ itself, which is how refresh can recolour it
    // without a setter.
    dot_ = new StatusDot(dotAccent_);
    line->addWidget(dot_, 0, Qt::AlignVCenter);
    status_ = settingsNote({}, 11);
    status_->setObjectName(QStringLiteral("connectionStatus"));
    line->addWidget(status_, 1);
    return row;
}

QWidget* MediaSettingsPage::makePlayersSection() {
    std::vector<QWidget*> cards;
    for (const ScriptablePlayer player : allScriptablePlayers) {
        SettingsCard* card = settingsPaddedCard(16, 0);
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(12);
        line->addWidget(new SymbolTile(player == ScriptablePlayer::music ? "music.note" : "waveform"));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(4);
        texts->addWidget(settingsLabel(qt(scriptablePlayerName(player)), 12, QFont::DemiBold));
        // Starts out empty. The label is kept in the player's slot so that refresh can fill it in
        // later.
        playerStatuses_[indexOf(player)] = settingsNote({}, 11);
        texts->addWidget(playerStatuses_[indexOf(player)]);
        line->addLayout(texts, 1);
        card->addWidget(row);
        cards.push_back(card);
    }
    return settingsSection(settingsSectionHeader(QStringLiteral("Music & Spotify")), cards, 14);
}

// Holds fixed text only, so it keeps no pointers and refresh has nothing to update in it.
QWidget* MediaSettingsPage::makeAutomationCard() {
    SettingsCard* card = settingsPaddedCard(18, 12);
    card->addWidget(settingsSectionHeader(QStringLiteral("Automation access")));
    // No desktop permission guards controlling another app's playback here,
    // so there is no settings page to send the user to.
    card->addWidget(settingsNote(QStringLiteral("Your desktop asks no permission to control Music, Spotify, or "
                                                "Chrome: Perchlight uses their media controls."),
                                 12));
    return card;
}

QWidget* MediaSettingsPage::makeBrowserCard() {
    SettingsCard* card = settingsPaddedCard(18, 8);
    card->addWidget(settingsSectionHeader(QStringLiteral("Browser controls")));
    card->addWidget(settingsNote(
        QStringLiteral("Closing a Chrome tab from the card isn\u2019t available on Linux: browsers offer no list of "
                       "their tabs to other apps here."),
        11));
    card->addWidget(settingsDivider(0, 5));
    card->addWidget(settingsLabel(QStringLiteral("Picture in Picture \u00b7 Preview"), 12, QFont::DemiBold));
    card->addWidget(settingsNote(QStringLiteral("Picture in Picture isn\u2019t available on Linux: browsers offer no "
                                                "controls for it to other apps here."),
                                 11));
    // Works like the command error row, with the label handed back through pictureInPictureError_,
    // but this row sits inside the card and moves with it.
    pictureInPictureErrorRow_ = settingsSymbolLine(SettingsColor::secondaryText, pictureInPictureError_);
    card->addWidget(pictureInPictureErrorRow_);
    return card;
}

// Reads the text back from the label, so it gives what the page showed at its last refresh, not
// the service's state right now.
QString MediaSettingsPage::connectionStatus() const { return status_->text(); }

QString MediaSettingsPage::playerStatus(ScriptablePlayer player) const {
    return playerStatuses_[indexOf(player)]->text();
}

// Can run at any time and in any number, since it only sets widgets from current state and writes
// nothing to the preferences.
void MediaSettingsPage::refresh() {
    const Preferences& preferences = model_.preferences();
    hideWhenPaused_->setChecked(preferences.hideWhenPaused());
    artworkTint_->setChecked(preferences.artworkTint());

    MediaFeature* media = model_.media();
    NowPlayingService* service = media ? media->service() : nullptr;
    // The snapshot is asked of the feature, the connection of the service. Without a feature there
    // is neither, and without a service the connection counts as stopped.
    const bool hasSnapshot = media && media->snapshot().has_value();
    const MediaConnection connection = service ? service->connection() : MediaConnection::stopped();
    status_->setText(connectionStatusText(hasSnapshot, connection, model_.playerName()));
    // Set before update(), which schedules a repaint that then reads the new value through the
    // dot's reference.
    dotAccent_ = connectionStatusIsAccent(connection);
    dot_->update();

    for (const ScriptablePlayer player : allScriptablePlayers) {
        // Stays empty when there is no service or the service has no entry for this player.
        // playerStatusText is given that empty value, so unknown isn't mistaken for a known
        // permission.
        std::optional<AutomationPermission> permission;
        if (service) {
            const auto& known = service->automationPermissions();
            if (auto found = known.find(player); found != known.end()) permission = found->second;
        }
        // Without a callback the player counts as not installed. The check comes first because
        // calling an empty std::function throws.
        const bool installed = environment_.isPlayerInstalled && environment_.isPlayerInstalled(player);
        playerStatuses_[indexOf(player)]->setText(playerStatusText(player, permission, installed));
    }

    const std::optional<std::string> commandError = service ? service->commandError() : std::nullopt;
    // The text is cleared as well as the row hidden, so an old error doesn't stay behind in the
    // label once the service reports none.
    commandError_->setText(commandError ? QString::fromStdString(*commandError) : QString());
    commandErrorRow_->setVisible(commandError.has_value());

    // An empty callback is treated like one that reports no error: the text is cleared and the row
    // hidden.
    const std::optional<QString> pipError =
        environment_.pictureInPictureError ? environment_.pictureInPictureError() : std::nullopt;
    pictureInPictureError_->setText(pipError.value_or(QString()));
    pictureInPictureErrorRow_->setVisible(pipError.has_value());
}

}  // namespace perchlight
