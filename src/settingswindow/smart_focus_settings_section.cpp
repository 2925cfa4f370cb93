/*
 * Builds the Smart Focus card once, in the constructor, and afterwards only updates its widgets. A
 * control's handler hands a small edit to `store`, which applies it to a copy of the saved
 * settings and writes that back. Change signals from the preferences, the model and the media
 * feature lead to `refresh`, which computes a new state and, if it differs from the last one
 * drawn, sets the widgets from it. Media source rows are the one part that grows and shrinks
 * later, through `syncSources`.
 */
#include "settingswindow/smart_focus_settings_section.h"
#include "platform/qt_text.h"

#include <algorithm>

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "settings/settings_controls.h"
#include "settings/settings_kit.h"
#include "settings/settings_symbol.h"
#include "shell/app_model.h"

namespace perchlight {

namespace {

// A label and, at the trailing end, a switch.
QWidget* switchRow(QLabel* label, SettingsToggle* toggle) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label, 1);
    layout->addWidget(toggle, 0, Qt::AlignVCenter);
    // The handlers take the new position from `clicked(bool)`, which reports false every time for
    // a button that is not checkable.
    toggle->setCheckable(true);
    // Copied once, from the text the label has now. A media source's label is still empty here, so
    // `syncSources` sets the name again.
    toggle->setAccessibleName(label->text());
    return row;
}

// A symbol of the kit before a label.
QWidget* symbolLabel(std::string_view symbol, double size, QLabel* label) {
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(new SettingsSymbol(symbol, size, SettingsColor::primaryText));
    layout->addWidget(label, 1);
    return box;
}

constexpr int pickerWidth = 145;
// The kit's switches draw themselves at this strength while disabled; the
// kit's labels and pickers keep their colours, so a disabled row is dimmed whole.
constexpr double disabledOpacity = 0.45;

}  // namespace

// The widgets must all exist before the closing `refresh`, which uses them without null checks.
SmartFocusSettingsSection::SmartFocusSettingsSection(AppModel& model, std::function<void()> resumeHeld, QWidget* parent)
    : QWidget(parent), model_(model), resumeHeld_(std::move(resumeHeld)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new SettingsCard;
    outer->addWidget(card);
    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(18, 18, 18, 18);
    stack->setSpacing(12);
    card->addWidget(content);

    enabled_ = new SettingsToggle;
    stack->addWidget(switchRow(settingsLabel(QStringLiteral("Smart Focus"), 13, QFont::Medium), enabled_));
    // `clicked` is emitted for a click but not for `setChecked`, so `refresh` can set the switch
    // without storing the setting again.
    connect(enabled_, &QAbstractButton::clicked, this,
            [this](bool on) { store([on](SmartFocusSettings& settings) { settings.enabled = on; }); });
    stack->addWidget(settingsNote(QStringLiteral("Briefly show important activity, then return to your app. Hover, "
                                                 "click, or scroll to keep the app and dismiss the countdown."),
                                  11));

    // Everything below the main switch and its note goes in this one widget, so a single
    // `setVisible` hides it all.
    details_ = new QWidget;
    auto* details = new QVBoxLayout(details_);
    details->setContentsMargins(0, 0, 0, 0);
    details->setSpacing(12);
    stack->addWidget(details_);

    // `refresh` looks rows and pickers up by app without checking, so each card in the computed
    // state needs a row made here.
    for (const CornerApp app : SmartFocusSettings::supportedApps) details->addWidget(makeCardRow(app));

    timerWarning_ = new SettingsToggle;
    details->addWidget(
        switchRow(settingsLabel(QStringLiteral("Also peek when the timer warning light starts"), 11), timerWarning_));
    connect(timerWarning_, &QAbstractButton::clicked, this,
            [this](bool on) { store([on](SmartFocusSettings& settings) { settings.peekTimerWarning = on; }); });
    details->addWidget(settingsNote(
        QStringLiteral("Calendar previews appear five minutes before an event and at its start. All-day, free, "
                       "declined, and cancelled events stay quiet. Timed reminders appear when due."),
        11));

    heldRow_ = new QWidget;
    auto* held = new QHBoxLayout(heldRow_);
    held->setContentsMargins(0, 0, 0, 0);
    heldLabel_ = settingsLabel(QString(), 11);
    held->addWidget(symbolLabel("pin.fill", 11, heldLabel_), 1);
    resume_ = new SettingsButton(QStringLiteral("Resume Smart Focus"));
    resume_->setCompact(true);
    held->addWidget(resume_);
    // An empty callback is allowed and makes the click do nothing; calling an empty
    // `std::function` would throw.
    connect(resume_, &QPushButton::clicked, this, [this] {
        if (resumeHeld_) resumeHeld_();
    });
    details->addWidget(heldRow_);

    sources_ = new QWidget;
    auto* sourcesStack = new QVBoxLayout(sources_);
    sourcesStack->setContentsMargins(0, 0, 0, 0);
    sourcesStack->setSpacing(12);
    sourcesStack->addWidget(settingsDivider(0));
    sourcesStack->addWidget(settingsLabel(QStringLiteral("Media sources"), 12, QFont::Medium));
    // The divider and the heading take places 0 and 1 in this layout, so the source rows start at
    // 2. A widget added ahead of them has to move this number too.
    sourceRows_ = std::make_unique<KeyedRows<std::string>>(sourcesStack, 2);
    details->addWidget(sources_);

    details->addWidget(settingsNote(QStringLiteral("Only enabled apps participate. Hidden corners stay hidden; "
                                                   "minimized corners stay minimized. Your computer’s keyboard "
                                                   "focus stays where it is."),
                                    10));

    connect(&model_.preferences(), &Preferences::changed, this, &SmartFocusSettingsSection::refresh);
    connect(&model_, &AppModel::changed, this, &SmartFocusSettingsSection::refresh);
    // The player list changes while the media card is hidden too.
    if (MediaFeature* media = model_.media())
        connect(media, &FeatureService::changed, this, &SmartFocusSettingsSection::refresh);
    refresh();
}

QWidget* SmartFocusSettingsSection::makeCardRow(CornerApp app) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(symbolLabel(cornerAppSymbol(app), 12, settingsLabel(qt(cornerAppName(app)), 12)), 1);
    auto* picker = new SettingsPicker;
    picker->setFixedWidth(pickerWidth);
    picker->setAccessibleName(qt(cornerAppName(app)) + QStringLiteral(" activity"));
    // A mode travels through the picker as its integer value; the handler below and `refresh` use
    // the same cast in each direction.
    for (const SmartFocusMode mode : allSmartFocusModes)
        picker->addEntry(qt(smartFocusModeTitle(mode)), static_cast<long long>(mode));
    connect(picker, &SettingsPicker::valueChosen, this, [this, app](long long value) {
        const auto mode = static_cast<SmartFocusMode>(value);
        // An explicit entry is written even for the default mode.
        store([app, mode](SmartFocusSettings& settings) { settings.setMode(app, mode); });
    });
    layout->addWidget(picker, 0, Qt::AlignVCenter);
    // The row takes ownership of the effect. It starts switched off, and `refresh` turns it on
    // exactly when the row is disabled, so it must be installed before the first refresh.
    auto* dimmed = new QGraphicsOpacityEffect(row);
    dimmed->setOpacity(disabledOpacity);
    dimmed->setEnabled(false);
    row->setGraphicsEffect(dimmed);
    cardRows_[app] = row;
    pickers_[app] = picker;
    return row;
}

// Null for an app that has no card row; `find` keeps the lookup from adding an entry.
SettingsPicker* SmartFocusSettingsSection::modePicker(CornerApp app) const {
    const auto found = pickers_.find(app);
    return found == pickers_.end() ? nullptr : found->second;
}

// Starts from the preferences' current value, not from `state_`, so an edit to one field carries
// the others over as they are stored now. `change` runs before this returns, which lets callers
// capture locals by reference.
void SmartFocusSettingsSection::store(const std::function<void(SmartFocusSettings&)>& change) {
    SmartFocusSettings settings = model_.preferences().smartFocus();
    change(settings);
    model_.preferences().setSmartFocus(settings);
}

void SmartFocusSettingsSection::refresh() {
    // Gives the reference below a list to bind to when there is no media feature; it has to live
    // until the state is computed.
    const std::vector<PlaybackSnapshot> noPlayers;
    const std::vector<PlaybackSnapshot>& players = model_.media() ? model_.media()->players().players : noPlayers;
    SmartFocusSectionState state =
        smartFocusSectionState(model_.preferences().smartFocus(), model_.effectiveApps().enabled, players);
    // The three signals can fire with nothing new for this section, and those calls stop here.
    // `built_` lets the first call through even if the computed state equals a default one, since
    // the widgets have not been set yet.
    if (built_ && state == state_) return;
    state_ = std::move(state);
    built_ = true;

    enabled_->setChecked(state_.enabled);
    details_->setVisible(state_.enabled);
    for (const SmartFocusSectionState::CardRow& row : state_.cards) {
        pickers_[row.app]->selectValue(static_cast<long long>(row.mode));
        cardRows_[row.app]->setEnabled(row.enabled);
        cardRows_[row.app]->graphicsEffect()->setEnabled(!row.enabled);
    }
    timerWarning_->setChecked(state_.peekTimerWarning);
    heldRow_->setVisible(state_.heldApp.has_value());
    // With no held app the label keeps its previous text, unseen because its row is hidden.
    if (state_.heldApp) heldLabel_->setText(QString::fromStdString(smartFocusHeldText(*state_.heldApp)));
    // Rows are brought up to date before the block is shown, so it does not appear with the
    // previous sources.
    syncSources();
    sources_->setVisible(!state_.mediaSources.empty());
}

// Makes an empty row tied to an id; `syncSources` fills in the name and the switch position, also
// for rows that already exist.
QWidget* SmartFocusSettingsSection::makeSourceRow(const std::string& id) {
    auto* label = settingsLabel({}, 11);
    // QLabel's automatic format would render a name that looks like HTML as rich text.
    label->setTextFormat(Qt::PlainText);
    auto* toggle = new SettingsToggle;
    // The id is captured by value because the row outlives the list it was made from.
    connect(toggle, &QAbstractButton::clicked, this, [this, id](bool included) {
        // The settings keep the sources switched off, not those switched on: switching on erases
        // the id, switching off inserts it.
        store([&id, included](SmartFocusSettings& settings) {
            if (included) settings.excludedMediaSources.erase(id);
            else settings.excludedMediaSources.insert(id);
        });
    });
    return switchRow(label, toggle);
}

// Players come and go while the page is open: each source keeps its row,
// so the switch in use keeps the keyboard focus.
void SmartFocusSettingsSection::syncSources() {
    std::vector<std::string> ids;
    for (const SmartFocusMediaSource& source : state_.mediaSources) ids.push_back(source.id);
    sourceRows_->sync(ids, [this](const std::string& id) { return makeSourceRow(id); });
    // Rebuilt each time in the state's order, which also drops pointers to switches whose rows are
    // gone.
    sourceSwitches_.clear();
    for (const SmartFocusMediaSource& source : state_.mediaSources) {
        QWidget* row = sourceRows_->find(source.id);
        // A source row holds one label and one switch, so a search by type is enough; a second
        // label in the row would make this ambiguous.
        auto* label = row->findChild<QLabel*>();
        if (label->text() != QString::fromStdString(source.name)) label->setText(QString::fromStdString(source.name));
        auto* toggle = row->findChild<SettingsToggle*>();
        toggle->setAccessibleName(label->text());
        toggle->setChecked(source.included);
        // Sources with the same id share a row, so its switch is listed once. Ids a, b, a give two
        // switches, and the row for a shows the name and position of the third source.
        if (std::find(sourceSwitches_.begin(), sourceSwitches_.end(), toggle) == sourceSwitches_.end())
            sourceSwitches_.push_back(toggle);
    }
}

}  // namespace perchlight
