/*
 * Builds the General page and keeps its controls in step with the model. A user's action writes
 * straight to the model or its preferences, and their change signals run refresh, which sets the
 * controls again from what is stored. The list of displays is rebuilt apart from that, in
 * refreshScreens, when the screens change. Both run once at the end of the constructor, after the
 * widgets they use have been made.
 */
#include "settingswindow/general_settings_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "settings/settings_controls.h"
#include "settings/settings_kit.h"
#include "settings/settings_symbol.h"
#include "settings/updates_settings_view.h"
#include "settingswindow/option_previews.h"
#include "settingswindow/settings_page_texts.h"
#include "shell/app_model.h"

namespace perchlight {

namespace {

// The order here is the order of the tiles from left to right. The count must match the two slots
// of positions_.
constexpr std::array<PlayerCorner, 2> corners{PlayerCorner::left, PlayerCorner::right};

QString positionTitle(PlayerCorner corner) {
    return corner == PlayerCorner::left ? QStringLiteral("Bottom left") : QStringLiteral("Bottom right");
}

// Gives the slot in positions_: left is 0 and any other value is 1, so the index stays within the
// array.
std::size_t indexOf(PlayerCorner corner) { return corner == PlayerCorner::left ? 0 : 1; }

}  // namespace

GeneralSettingsPage::GeneralSettingsPage(AppModel& model, const SettingsEnvironment& environment, QWidget* parent)
    : QWidget(parent), model_(model) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new SettingsPage;
    outer->addWidget(page);

    page->add(settingsPageTitle(QStringLiteral("General")));
    page->add(makePositionSection());
    page->add(makePlacementCard());
    page->add(makeVisibilityCard());
    loginMessage_ = settingsNote({}, 11);
    loginMessage_->setObjectName(QStringLiteral("loginMessage"));
    page->add(loginMessage_);
    // Without an update service there is no updates section and updates_ stays null. Missing
    // version texts are passed on as empty strings.
    if (UpdateService* service = model_.updates()) {
        updates_ = new UpdatesSettingsView(*service, environment.shortVersion.value_or(QString()),
                                           environment.buildVersion.value_or(QString()));
        page->add(updates_);
    }

    Preferences& preferences = model_.preferences();
    connect(&preferences, &Preferences::changed, this, &GeneralSettingsPage::refresh);
    connect(&model_, &AppModel::changed, this, &GeneralSettingsPage::refresh);
    connect(&model_, &AppModel::loginChanged, this, &GeneralSettingsPage::refresh);
    connect(&model_, &AppModel::screensChanged, this, &GeneralSettingsPage::refreshScreens);
    // Comes before refresh so that the picker already has its entries when refresh selects the
    // stored display.
    refreshScreens();
    refresh();
}

SettingsOptionTile* GeneralSettingsPage::positionOption(PlayerCorner corner) const {
    return positions_[indexOf(corner)].tile;
}

QWidget* GeneralSettingsPage::makePositionSection() {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    for (const PlayerCorner corner : corners) {
        PositionOption& option = positions_[indexOf(corner)];
        option.tile = new SettingsOptionTile;
        option.tile->setAccessibleName(positionTitle(corner));
        auto* content = new QHBoxLayout(option.tile);
        content->setContentsMargins(13, 13, 13, 13);
        content->setSpacing(12);
        option.preview = new CornerPositionPreview(corner);
        content->addWidget(option.preview);
        QLabel* title = settingsLabel(positionTitle(corner), 12, QFont::Medium);
        // Lets clicks on the label fall through to the tile underneath; otherwise the label would
        // be the widget under the pointer.
        title->setAttribute(Qt::WA_TransparentForMouseEvents);
        content->addWidget(title);
        content->addStretch(1);
        option.check = new SettingsSymbol("checkmark.circle.fill", 13, SettingsColor::accent);
        content->addWidget(option.check);
        // Doesn't mark the tile itself. The selected look comes from refresh, which asks the model
        // for the effective corner.
        connect(option.tile, &QAbstractButton::clicked, this, [this, corner] { model_.setCorner(corner); });
        line->addWidget(option.tile, 1);
    }
    return settingsSection(settingsSectionHeader(QStringLiteral("Position")), {row});
}

QWidget* GeneralSettingsPage::makePlacementCard() {
    auto* card = new SettingsCard;
    display_ = new SettingsPicker;
    display_->setMaximumWidth(180);
    display_->setAccessibleName(QStringLiteral("Display"));
    connect(display_, &SettingsPicker::valueChosen, this,
            [this](long long value) { model_.preferences().setDisplayID(value); });
    card->addRow(new SettingsRow(QStringLiteral("Display"), {}, display_));

    spacing_ = new SettingsSlider(0, 64, 2);
    spacing_->setFixedWidth(128);
    spacing_->setAccessibleName(QStringLiteral("Screen edge spacing"));
    connect(spacing_, &SettingsSlider::doubleValueChanged, this,
            [this](double value) { model_.preferences().setInset(value); });
    // The text for 0 is a starting value. The refresh at the end of the constructor replaces it
    // with the stored inset.
    spacingRow_ = new SettingsRow(QStringLiteral("Screen edge spacing"), edgeSpacingText(0), spacing_);
    card->addRow(spacingRow_);
    return card;
}

QWidget* GeneralSettingsPage::makeVisibilityCard() {
    auto* card = new SettingsCard;
    showCorner_ = new SettingsToggle;
    showCorner_->setAccessibleName(QStringLiteral("Show corner"));
    // Uses clicked, not toggled: setChecked in refresh doesn't emit clicked, so showing a stored
    // value can't write it back.
    connect(showCorner_, &QAbstractButton::clicked, this, [this](bool on) { model_.preferences().setShowPlayer(on); });
    card->addRow(new SettingsRow(QStringLiteral("Show corner"), {}, showCorner_));

    login_ = new SettingsToggle;
    login_->setAccessibleName(QStringLiteral("Launch at login"));
    // The switch asks the model; it then shows what the model read back from
    // the autostart folder, which may differ when the change failed.
    connect(login_, &QAbstractButton::clicked, this, [this](bool on) {
        model_.setLaunchAtLogin(on);
        // The click has already flipped the switch. If the change fails and the model sends no
        // signal, this call is what puts the switch back.
        refresh();
    });
    card->addRow(new SettingsRow(QStringLiteral("Launch at login"), {}, login_));
    return card;
}

void GeneralSettingsPage::refreshScreens() {
    // Clearing also loses the selection, so the stored display has to be selected again once the
    // new entries are in.
    display_->clear();
    for (const DisplayChoice& choice : displayChoices(model_.screens())) display_->addEntry(choice.title, choice.value);
    display_->selectValue(model_.preferences().displayID());
}

void GeneralSettingsPage::refresh() {
    const Preferences& preferences = model_.preferences();
    for (const PlayerCorner corner : corners) {
        const PositionOption& option = positions_[indexOf(corner)];
        // With two corners exactly one tile is selected: for an effective corner of left, slot 0
        // gets true and slot 1 false.
        const bool selected = model_.effectiveCorner() == corner;
        option.tile->setSelected(selected);
        option.preview->setState(model_.effectiveCornerShape(), selected);
        option.check->setVisible(selected);
    }
    display_->selectValue(preferences.displayID());
    // While the user drags, the handle is left alone so that a refresh set off by the drag's own
    // writes can't move it. The subtitle below still follows the stored inset.
    if (!spacing_->isSliderDown()) spacing_->setDoubleValue(preferences.inset());
    spacingRow_->setSubtitle(edgeSpacingText(preferences.inset()));
    showCorner_->setChecked(preferences.showPlayer());
    login_->setChecked(model_.loginEnabled());
    const auto& message = model_.loginMessage();
    loginMessage_->setText(message.value_or(QString()));
    // A hidden label takes no room in the layout, so the page shows no gap while there is no
    // message.
    loginMessage_->setVisible(message.has_value());
}

}  // namespace perchlight
