/*
 * Builds the Apps page: the shortcut and scroll keys for switching apps, the list of favourites
 * and the experimental swipe. Controls write to the preferences, and the refresh() of the page or
 * of a nested view then sets the widgets from the stored values. Favourite rows are kept per app
 * and reused when the order changes, with their buttons updated in a second step. The touchpad
 * problem is asked for once, while the page is built, and used again for the swipe's status line.
 */
#include "settingswindow/apps_settings_view.h"
#include "platform/qt_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include "cards/card_symbols.h"
#include "input/shortcut_keys.h"
#include "platform/desktop_shortcut_bindings.h"
#include "input/shortcut_recorder_button.h"
#include "input/touchpad_access.h"
#include "settings/settings_controls.h"
#include "settings/settings_kit.h"
#include "settings/settings_symbol.h"
#include "settingswindow/smart_focus_settings_section.h"
#include "shell/app_model.h"
#include "shell/smart_focus_feature.h"
#include "smartfocus/smart_focus_coordinator.h"

namespace perchlight {

namespace T = AppsSettingsTexts;

namespace {

SettingsCard* paddedCard(int padding, int spacing) {
    auto* card = new SettingsCard;
    card->stack()->setContentsMargins(padding, padding, padding, padding);
    card->stack()->setSpacing(spacing);
    return card;
}

// The layout is installed on the row and owned by it. Its margins are zeroed so that only the
// card's padding sets the distance to the edge.
QHBoxLayout* rowLayout(QWidget* row, int spacing = 6) {
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(spacing);
    return line;
}

// A toggle with its label in front, the label 13 points, medium.
QWidget* toggleRow(const QString& title, SettingsToggle*& toggle) {
    // The new toggle is handed back through the reference, usually a member, so callers can
    // connect to it only after this call. The title doubles as the toggle's accessible name, as
    // the label is a separate widget.
    auto* row = new QWidget;
    QHBoxLayout* line = rowLayout(row, 8);
    line->addWidget(settingsLabel(title, 13, QFont::Medium));
    line->addStretch(1);
    toggle = new SettingsToggle;
    toggle->setAccessibleName(title);
    line->addWidget(toggle);
    return row;
}

QLabel* experimentalMark() { return settingsLabel(T::experimentalMark, 9, QFont::DemiBold, SettingsColor::accent); }

// Turns a modifier into its position in allModifiers, the same number makeRow() gives the picker
// entries as their value. The third modifier in the list gives 2; one that is not listed falls
// back to 0, the first entry.
int scrollModifierIndex(AppSwitchScrollSettings::Modifier modifier) {
    for (std::size_t index = 0; index < AppSwitchScrollSettings::allModifiers.size(); ++index) {
        if (AppSwitchScrollSettings::allModifiers[index] == modifier) return static_cast<int>(index);
    }
    return 0;
}

// No value hides the label and leaves its old text in place, unseen. An unchanged text is not set
// a second time.
void setVisibleText(QLabel* label, const std::optional<QString>& value) {
    label->setVisible(value.has_value());
    if (value && label->text() != *value) label->setText(*value);
}

}  // namespace

// --- SettingsSymbolButton

SettingsSymbolButton::SettingsSymbolButton(const char* symbol, const QString& tip, QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol) {
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    setToolTip(tip);
    // The tip is also the spoken name, as the button has no text. Callers may pass an empty tip
    // and set both later, as the favourite rows do.
    setAccessibleName(tip);
}

void SettingsSymbolButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pressed button is drawn in the primary colour at 0.6, which is its only sign of being held
    // down; a disabled one has its own colour.
    const QColor color = isEnabled() ? kitColor(SettingsColor::primaryText, isDown() ? 0.6 : 1.0)
                                     : kitColor(SettingsColor::disabledText);
    // Keeps the symbol off the edges, by 1 at the sides and 2 above and below: a 20 by 20 button
    // leaves a box of 18 by 16.
    const QRectF box = QRectF(rect()).adjusted(1, 2, -1, -2);
    paintCardSymbol(painter, symbol_, box, color);
}

// --- AppShortcutSettingsView

AppShortcutSettingsView::AppShortcutSettingsView(Preferences& preferences, DesktopKeys desktopKeys, QWidget* parent)
    : QWidget(parent), preferences_(preferences), desktopKeys_(std::move(desktopKeys)) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);

    auto* row = new QWidget;
    QHBoxLayout* line = rowLayout(row, 8);
    line->addWidget(settingsLabel(T::shortcutTitle, 12, QFont::Medium));
    line->addStretch(1);
    recorder_ = new ShortcutRecorderButton;
    recorder_->setFixedSize(142, 26);
    line->addWidget(recorder_);
    clear_ = new SettingsSymbolButton("xmark", T::clearShortcutTip);
    clear_->setAccessibleName(T::clearShortcutLabel);
    line->addWidget(clear_);
    reset_ = new SettingsButton(QStringLiteral("Reset"));
    reset_->setCompact(true);
    reset_->setToolTip(T::resetShortcutTip);
    line->addWidget(reset_);
    stack->addWidget(row);

    hint_ = settingsNote({}, 10);
    hint_->setObjectName(QStringLiteral("shortcutHint"));
    stack->addWidget(hint_);

    // An accepted combination ends any earlier complaint, so the message is dropped before the
    // hint is worked out again.
    recorder_->onChange = [this](const AppSwitchShortcut& shortcut) {
        message_.reset();
        preferences_.setAppSwitchShortcut(shortcut);
        refresh();
    };
    // Both the start and the end of a recording clear the last error, so it does not outlive the
    // attempt it belongs to.
    recorder_->onRecording = [this](bool recording) {
        recording_ = recording;
        message_.reset();
        refresh();
    };
    // A combination the desktop keeps for itself would never arrive: refused
    // like one the rules refuse, while recording goes on.
    recorder_->refusal = [this](const AppSwitchShortcut& shortcut) -> std::optional<std::string> {
        if (!takenByDesktop(shortcut)) return std::nullopt;
        return T::desktopUsesShortcut(shortcut).toStdString();
    };
    // The error is kept in message_ rather than written to the label, because refresh() sets the
    // hint anew each time and would otherwise wipe it out.
    recorder_->onError = [this](const std::string& message) {
        message_ = QString::fromStdString(message);
        refresh();
    };
    connect(clear_, &QAbstractButton::clicked, this, [this] {
        message_.reset();
        // No value means that there is no shortcut at all, unlike Reset below, which stores the
        // standard one.
        preferences_.setAppSwitchShortcut(std::nullopt);
        refresh();
    });
    connect(reset_, &QAbstractButton::clicked, this, [this] {
        message_.reset();
        preferences_.setAppSwitchShortcut(AppSwitchShortcut::standard());
        refresh();
    });
    // Catches changes made outside this view; the handlers above call refresh() themselves, since
    // message_ and recording_ can change without any change in the preferences.
    connect(&preferences_, &Preferences::appSwitchShortcutChanged, this, &AppShortcutSettingsView::refresh);
    refresh();
}

QString AppShortcutSettingsView::hint() const { return hint_->text(); }

// Without a check function every combination counts as free. Only a definite takenByDesktop is a
// conflict; other answers do not stop the user.
bool AppShortcutSettingsView::takenByDesktop(const AppSwitchShortcut& shortcut) const {
    return desktopKeys_ && desktopKeys_(shortcut) == DesktopKeyAvailability::takenByDesktop;
}

void AppShortcutSettingsView::refresh() {
    const std::optional<AppSwitchShortcut>& shortcut = preferences_.appSwitchShortcut();
    // The recorder is touched only when the stored shortcut differs from its own, so a refresh for
    // a new message or recording state leaves it alone.
    if (recorder_->shortcut() != shortcut) recorder_->setShortcut(shortcut);
    clear_->setEnabled(T::canClearShortcut(shortcut));
    reset_->setEnabled(T::canResetShortcut(shortcut));
    // Asking costs a round trip to the X server: once per stored shortcut.
    if (shortcut != asked_) {
        // Remembers which shortcut the stored conflict belongs to, so later refreshes reuse the
        // answer. Clearing the shortcut passes through here as well and empties both, so storing
        // the same combination again asks afresh.
        asked_ = shortcut;
        conflict_.reset();
        if (shortcut && takenByDesktop(*shortcut)) conflict_ = T::desktopUsesShortcut(*shortcut);
    }
    hint_->setText(T::shortcutHint(message_, recording_, conflict_));
}

// --- AppScrollSettingsView

AppScrollSettingsView::AppScrollSettingsView(Preferences& preferences, QWidget* parent)
    : QWidget(parent), preferences_(preferences) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);

    auto* header = new QWidget;
    QHBoxLayout* line = rowLayout(header);
    line->addWidget(settingsLabel(T::scrollTitle, 12, QFont::Medium));
    line->addStretch(1);
    reset_ = new SettingsButton(QStringLiteral("Reset"));
    reset_->setCompact(true);
    reset_->setToolTip(T::scrollResetTip);
    reset_->setAccessibleName(T::scrollResetLabel);
    line->addWidget(reset_);
    stack->addWidget(header);
    stack->addWidget(makeRow(AppSwitchScrollSettings::Target::apps));
    stack->addWidget(makeRow(AppSwitchScrollSettings::Target::favorites));
    stack->addWidget(settingsNote(T::scrollHelp, 10));

    // No direct refresh() is needed: the pickers and the button follow through
    // appSwitchScrollChanged.
    connect(reset_, &QAbstractButton::clicked, this,
            [this] { preferences_.setAppSwitchScroll(AppSwitchScrollSettings::standard()); });
    connect(&preferences_, &Preferences::appSwitchScrollChanged, this, &AppScrollSettingsView::refresh);
    refresh();
}

// Builds the row for either target. The target decides the title, the object name, which member
// keeps the picker and which key a choice changes, so both rows behave alike.
QWidget* AppScrollSettingsView::makeRow(AppSwitchScrollSettings::Target target) {
    auto* row = new QWidget;
    QHBoxLayout* line = rowLayout(row);
    line->addWidget(settingsLabel(T::scrollRowTitle(target), 12));
    line->addStretch(1);
    auto* picker = new SettingsPicker;
    picker->setFixedWidth(142);
    // Entries carry their position in allModifiers as value, which the handler below turns back
    // into a modifier and refresh() uses to select the current one.
    for (std::size_t index = 0; index < AppSwitchScrollSettings::allModifiers.size(); ++index) {
        picker->addEntry(qt(scrollModifierTitle(AppSwitchScrollSettings::allModifiers[index])),
                         static_cast<long long>(index));
    }
    const bool apps = target == AppSwitchScrollSettings::Target::apps;
    picker->setObjectName(apps ? QStringLiteral("appScrollModifier") : QStringLiteral("favoriteScrollModifier"));
    picker->setAccessibleName(T::scrollRowTitle(target));
    picker->setToolTip(T::scrollPickerTip);
    connect(picker, &SettingsPicker::valueChosen, this, [this, target](long long value) {
        // The value is about to index the array. A negative one must be stopped before the cast,
        // as -1 would become a huge std::size_t.
        if (value < 0 || value >= static_cast<long long>(AppSwitchScrollSettings::allModifiers.size())) return;
        // Choosing the other target's key swaps the two.
        preferences_.updateAppSwitchScroll([&](AppSwitchScrollSettings& settings) {
            settings.set(AppSwitchScrollSettings::allModifiers[static_cast<std::size_t>(value)], target);
        });
    });
    (apps ? appsPicker_ : favoritesPicker_) = picker;
    line->addWidget(picker);
    return row;
}

SettingsPicker* AppScrollSettingsView::picker(AppSwitchScrollSettings::Target target) const {
    return target == AppSwitchScrollSettings::Target::apps ? appsPicker_ : favoritesPicker_;
}

void AppScrollSettingsView::refresh() {
    const AppSwitchScrollSettings& settings = preferences_.appSwitchScroll();
    // Both pickers are set each time, because a choice in one can change the key of the other.
    appsPicker_->selectValue(scrollModifierIndex(settings.apps()));
    favoritesPicker_->selectValue(scrollModifierIndex(settings.favorites()));
    reset_->setEnabled(T::canResetScroll(settings));
}

// --- AppsSettingsView

AppsSettingsView::AppsSettingsView(AppModel& model, TouchpadAccess touchpadAccess,
                                   AppShortcutSettingsView::DesktopKeys desktopKeys, QWidget* parent)
    : QWidget(parent), model_(model) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new SettingsPage;
    outer->addWidget(page);

    page->add(settingsPageTitle(QStringLiteral("Apps")));
    // The cast gives null when there is no feature or it is of another kind; the page then has no
    // Smart Focus section.
    if (auto* feature = dynamic_cast<SmartFocusCoordinatorFeature*>(model_.smartFocus())) {
        // The coordinator is not owned by the page. QPointer turns null if it is destroyed first,
        // and the handler then does nothing.
        QPointer<SmartFocusCoordinator> coordinator(feature->coordinator());
        // "Resume Smart Focus" is the corner menu's hold toggle.
        smartFocus_ = new SmartFocusSettingsSection(model_, [coordinator] {
            if (coordinator) coordinator->toggleHeldApp();
        });
        page->add(smartFocus_);
    }
    // Callers can supply their own checks; the real ones are filled in only where none was given.
    // This must happen before the switching card is built, which calls the touchpad check at once.
    if (!touchpadAccess) touchpadAccess = [] { return touchpadAccessProblem(); };
    if (!desktopKeys) {
        desktopKeys = [](const AppSwitchShortcut& shortcut) {
            // In a Wayland session the desktop's shortcuts are read from its
            // settings; on X11 the server is asked for a grab.
            const std::unique_ptr<DesktopKeyGrabbing> keys = sessionDesktopKeys();
            // The key access object lives for this one question and is released on return, so
            // nothing stays held between checks.
            return desktopKeyAvailability(shortcut, *keys);
        };
    }
    page->add(makeSwitchingCard(touchpadAccess, std::move(desktopKeys)));
    page->add(makeFavoritesCard());
    page->add(makeSwipeCard());

    connect(&model_.preferences(), &Preferences::changed, this, &AppsSettingsView::refresh);
    connect(&model_, &AppModel::changed, this, &AppsSettingsView::refresh);
    // The monitor may be missing. refresh() handles that too, by treating the swipe as
    // unavailable.
    if (ExperimentalAppSwipeMonitor* monitor = model_.experimentalAppSwipe()) {
        connect(monitor, &ExperimentalAppSwipeMonitor::statusChanged, this, &AppsSettingsView::refresh);
    }
    // Has to come after the cards are made, since it uses widgets from the favourites and the
    // swipe card without testing them for null.
    refresh();
}

QWidget* AppsSettingsView::makeSwitchingCard(const TouchpadAccess& touchpadAccess,
                                             AppShortcutSettingsView::DesktopKeys desktopKeys) {
    SettingsCard* card = paddedCard(18, 12);
    card->addWidget(settingsLabel(T::switchingTitle, 13, QFont::Medium));
    shortcut_ = new AppShortcutSettingsView(model_.preferences(), std::move(desktopKeys));
    card->addWidget(shortcut_);
    card->addWidget(settingsDivider(0));
    scroll_ = new AppScrollSettingsView(model_.preferences());
    card->addWidget(scroll_);
    card->addWidget(settingsDivider(0));
    card->addWidget(settingsNote(T::doubleTapLine, 11));
    card->addWidget(settingsNote(T::liftFingersLine, 10));
    touchpadLine_ = settingsNote({}, 10, SettingsColor::destructive);
    touchpadLine_->setObjectName(QStringLiteral("touchpadAccess"));
    touchpadLine_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Asked once for the life of the page. refresh() only reuses this answer for the swipe status,
    // so a later change of access shows when the page is built again.
    touchpadFailure_ = touchpadAccess();
    setVisibleText(touchpadLine_, T::touchpadAccessLine(touchpadFailure_));
    card->addWidget(touchpadLine_);
    return card;
}

QWidget* AppsSettingsView::makeFavoritesCard() {
    SettingsCard* card = paddedCard(18, 14);

    auto* header = new QWidget;
    QHBoxLayout* line = rowLayout(header);
    line->addWidget(settingsLabel(T::favoritesTitle, 13, QFont::Medium));
    line->addStretch(1);
    auto* add = new SettingsButton(QStringLiteral("+ ") + T::addFavoriteTitle);
    add->setCompact(true);
    add->setAccessibleName(T::addFavoriteTitle);
    add->setMenu(new QMenu(add));
    // The menu is filled each time it is about to open, so it offers what can be added at that
    // moment. clear() deletes the actions of the last opening, which the menu owns.
    connect(add->menu(), &QMenu::aboutToShow, this, [this] {
        QMenu* menu = add_->menu();
        menu->clear();
        for (const CornerApp app : T::addableFavorites(model_.preferences().favoriteApps())) {
            menu->addAction(qt(cornerAppName(app)), this, [this, app] {
                model_.preferences().updateFavoriteApps(
                    [app](FavoriteApps& favorites) { favorites.setFavorite(app, true); });
            });
        }
    });
    add_ = add;
    line->addWidget(add);
    card->addWidget(header);

    noFavorites_ = settingsNote(T::noFavoritesLine, 11);
    card->addWidget(noFavorites_);
    auto* rows = new QWidget;
    auto* rowStack = new QVBoxLayout(rows);
    rowStack->setContentsMargins(0, 0, 0, 0);
    rowStack->setSpacing(14);
    // Keeps the rows by app inside rowStack, which holds nothing else, so the other widgets of the
    // card stay where they are.
    rows_ = std::make_unique<KeyedRows<CornerApp>>(rowStack);
    card->addWidget(rows);
    card->addWidget(settingsDivider(0));
    card->addWidget(toggleRow(T::fourFingerTitle, fourFinger_));
    // Must follow toggleRow(), which is what sets fourFinger_.
    connect(fourFinger_, &QAbstractButton::clicked, this,
            [this](bool on) { model_.preferences().setFourFingerDoubleTap(on); });
    card->addWidget(experimentalMark());
    card->addWidget(settingsNote(T::fourFingerLine, 11));
    card->addWidget(settingsNote(T::doubleClickTimingLine, 10));
    favoritesNote_ = settingsNote({}, 10);
    favoritesNote_->setObjectName(QStringLiteral("favoritesNote"));
    card->addWidget(favoritesNote_);
    return card;
}

// Makes the row for an app that has none yet, called through rows_->sync(). Whatever depends on
// the position in the list, such as tips and enabled arrows, is left out here and set by
// syncFavoriteRows().
QWidget* AppsSettingsView::makeFavoriteRow(CornerApp app) {
    auto* row = new QWidget;
    QHBoxLayout* line = rowLayout(row, 10);
    auto* symbol = new SettingsSymbol(cornerAppSymbol(app), 14, SettingsColor::primaryText);
    symbol->setFixedWidth(18);
    line->addWidget(symbol);
    line->addWidget(settingsLabel(qt(cornerAppName(app)), 12, QFont::Medium));
    FavoriteRowControls controls;
    controls.app = app;
    controls.disabledMark = settingsLabel(T::disabledMark, 10, QFont::Normal, SettingsColor::secondaryText);
    line->addWidget(controls.disabledMark);
    line->addStretch(1);
    line->addSpacing(8);
    Preferences& preferences = model_.preferences();
    controls.moveUp = new SettingsSymbolButton("arrow.up", {});
    // The handler keeps the app, not its position, so it stays right after the list is reordered
    // and the row reused. The reference is to the model's own Preferences, which must outlive the
    // row.
    connect(controls.moveUp, &QAbstractButton::clicked, this, [&preferences, app] {
        preferences.updateFavoriteApps([app](FavoriteApps& favorites) { favorites.move(app, -1); });
    });
    controls.moveDown = new SettingsSymbolButton("arrow.down", {});
    connect(controls.moveDown, &QAbstractButton::clicked, this, [&preferences, app] {
        preferences.updateFavoriteApps([app](FavoriteApps& favorites) { favorites.move(app, 1); });
    });
    controls.remove = new SettingsSymbolButton("minus", {});
    connect(controls.remove, &QAbstractButton::clicked, this, [&preferences, app] {
        preferences.updateFavoriteApps([app](FavoriteApps& favorites) { favorites.setFavorite(app, false); });
    });
    line->addWidget(controls.moveUp);
    line->addWidget(controls.moveDown);
    line->addWidget(controls.remove);
    // Replaces an older entry for the app, so one that was removed and added again gets the
    // pointers of its new row.
    controls_[app] = controls;
    return row;
}

// A moved favourite keeps its row, so the arrow just pressed keeps the
// keyboard focus and can be pressed again.
void AppsSettingsView::syncFavoriteRows(const std::vector<T::FavoriteRow>& rows) {
    std::vector<CornerApp> apps;
    for (const T::FavoriteRow& favorite : rows) apps.push_back(favorite.app);
    // Comes first, because it creates missing rows and with them the entries in controls_ that the
    // loops below rely on.
    rows_->sync(apps, [this](CornerApp app) { return makeFavoriteRow(app); });
    // Forgets the controls of rows that are gone, so no pointers to them are kept. If the list
    // held timer and pomodoro and now holds only pomodoro, find() gives nothing for timer and its
    // entry is erased; erase() returns the next iterator, so the loop goes on safely.
    for (auto it = controls_.begin(); it != controls_.end();) {
        it = rows_->find(it->first) ? std::next(it) : controls_.erase(it);
    }
    // This copy is in the order of the list, while controls_ is looked up by app, so it is rebuilt
    // whenever the rows are synced.
    rowControls_.clear();
    for (const T::FavoriteRow& favorite : rows) {
        // at() relies on each listed app having an entry by now; a missing one would throw instead
        // of silently adding null pointers.
        const FavoriteRowControls& controls = controls_.at(favorite.app);
        controls.disabledMark->setVisible(favorite.markedDisabled);
        controls.moveUp->setEnabled(favorite.canMoveUp);
        controls.moveUp->setToolTip(favorite.moveUpTip);
        controls.moveUp->setAccessibleName(favorite.moveUpTip);
        controls.moveDown->setEnabled(favorite.canMoveDown);
        controls.moveDown->setToolTip(favorite.moveDownTip);
        controls.moveDown->setAccessibleName(favorite.moveDownTip);
        controls.remove->setToolTip(favorite.removeTip);
        controls.remove->setAccessibleName(favorite.removeTip);
        rowControls_.push_back(controls);
    }
}

QWidget* AppsSettingsView::makeSwipeCard() {
    SettingsCard* card = paddedCard(18, 10);
    card->addWidget(toggleRow(T::swipeTitle, swipe_));
    connect(swipe_, &QAbstractButton::clicked, this,
            [this](bool on) { model_.preferences().setExperimentalAppSwipe(on); });
    card->addWidget(experimentalMark());
    card->addWidget(settingsNote(T::swipeLine, 11));
    card->addWidget(settingsNote(T::swipeRequirementLine, 10));
    swipeStatus_ = settingsNote({}, 11);
    swipeStatus_->setObjectName(QStringLiteral("swipeStatus"));
    card->addWidget(swipeStatus_);
    return card;
}

// Brings the whole page up to date from the preferences, the model and the swipe monitor. It only
// reads them, so it can run on any of their signals, however often.
void AppsSettingsView::refresh() {
    const Preferences& preferences = model_.preferences();
    const FavoriteApps& favorites = preferences.favoriteApps();
    const std::set<CornerApp>& enabled = preferences.apps().enabled;

    // With nothing left to add, the button goes away instead of opening an empty menu.
    add_->setVisible(!T::addableFavorites(favorites).empty());
    noFavorites_->setVisible(favorites.order().empty());
    // The rows are marked by the apps stored as enabled, while the note below is worked out from
    // the set in effect.
    const std::vector<T::FavoriteRow> rows = T::favoriteRows(favorites, enabled);
    syncFavoriteRows(rows);
    fourFinger_->setChecked(preferences.fourFingerDoubleTap());
    const T::FavoritesNote note = T::favoritesNote(favorites, model_.effectiveApps().enabled);
    favoritesNote_->setText(note.text);
    QFont font = favoritesNote_->font();
    // Layout points are device-independent pixels, as every other text of the window.
    font.setPixelSize(qRound(note.pointSize));
    favoritesNote_->setFont(font);

    const ExperimentalAppSwipeMonitor* monitor = model_.experimentalAppSwipe();
    // Where the desktop lets no app take its swipe over, the switch would
    // change nothing: it shows off and cannot be switched, the line beneath
    // says why, and the stored choice stays as it is.
    const bool canTakeOver = monitor && monitor->hasTap();
    // With the choice stored as on but no tap, the switch shows off and is disabled; the stored
    // value is not written, so it shows on again once a tap exists.
    swipe_->setChecked(canTakeOver && preferences.experimentalAppSwipe());
    swipe_->setEnabled(canTakeOver);
    const auto status = monitor ? monitor->status() : ExperimentalAppSwipeMonitor::Status::unavailable;
    std::optional<QString> line;
    // Gets the stored choice, not the state shown by the switch, so the line can still explain why
    // a chosen swipe does not work. No result leaves the line empty, which hides the label below.
    if (const auto shown = T::swipeStatusLine(preferences.experimentalAppSwipe(), status, canTakeOver)) {
        line = T::swipeStatusText(*shown, touchpadFailure_);
    }
    setVisibleText(swipeStatus_, line);
}

}  // namespace perchlight
