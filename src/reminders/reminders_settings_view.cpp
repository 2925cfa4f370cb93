/*
 * Builds the Reminders settings page once and then keeps its widgets in step with the controller.
 * The constructor lays out the cards and connects `changed()` to `refresh()`, which reads the
 * controller and the optional callbacks again, gets its wording from the text functions and writes
 * mostly what differs. User input goes the other way: a press or list choice calls the controller
 * or a callback, and the page changes when the controller announces the result. The widget
 * pointers are filled during construction and must all exist before the first `refresh()`.
 */
#include "reminders/reminders_settings_view.h"
#include "platform/qt_text.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "cards/literal_text.h"
#include "reminders/reminders_controller.h"
#include "settings/settings_controls.h"
#include "settings/settings_kit.h"
#include "settings/settings_symbol.h"

namespace perchlight {
namespace {

// The layout makes the row the parent of both widgets, so hiding or deleting the row takes them
// along. The row itself has no parent until the caller places it. The stretch of 1 gives the label
// the width the symbol leaves.
QWidget* symbolLine(QWidget* symbol, QLabel* label) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    line->addWidget(symbol);
    line->addWidget(label, 1);
    return row;
}

void setShownText(QAbstractButton* button, const QString& text) {
    if (button->text() != text) button->setText(text);
}

}  // namespace

// The controller is kept by reference, so it must outlive the page's use of it.
RemindersSettingsView::RemindersSettingsView(RemindersController& reminders, Actions actions, QWidget* parent)
    : QWidget(parent), reminders_(reminders), actions_(std::move(actions)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new SettingsPage;
    outer->addWidget(page);
    page->add(settingsPageTitle(QStringLiteral("Reminders")));
    page->add(makeAccessCard());
    page->add(makeListCard());
    // Both the callback and the widget it returns are optional; without either, the page goes
    // straight on to the gestures card.
    if (actions_.folderRows) {
        if (QWidget* folder = actions_.folderRows()) page->add(folder);
    }
    auto* gestures = new QWidget;
    auto* gesturesLine = new QHBoxLayout(gestures);
    gesturesLine->setContentsMargins(0, 0, 0, 0);
    gesturesLine->setSpacing(6);
    gesturesLine->addWidget(new SettingsSymbol("hand.draw", 14, SettingsColor::primaryText));
    gesturesLine->addWidget(settingsLabel(QStringLiteral("Two-finger gestures"), 14, QFont::Medium), 1);
    auto* moves = settingsLabel(QStringLiteral("\u2190 \u2192 Switch lists\n\u2191 \u2193 Scroll reminders"), 13);
    moves->setStyleSheet(QStringLiteral("line-height: 150%"));
    page->add(settingsPaddedCard(
        {gestures, moves,
         settingsNote(QStringLiteral("Soonest due reminders appear at the bottom. Undated reminders "
                                     "appear above, ordered by creation date."),
                      12),
         settingsNote(QStringLiteral("Hold a completion circle for 2 seconds; release early to cancel. "
                                     "Progress counts completed reminders out of all reminders in "
                                     "the list."),
                      11)},
        14));
    footer_ = settingsNote({}, 11);
    page->add(footer_);
    page->addStretch();
    connect(&reminders_, &RemindersController::changed, this, &RemindersSettingsView::refresh);
    // `changed()` announces only later changes, so this first call fills the labels and buttons
    // created empty above.
    refresh();
}

QWidget* RemindersSettingsView::makeAccessCard() {
    accessSymbol_ = new SettingsSymbol("checklist", 15, SettingsColor::primaryText);
    accessLabel_ = settingsLabel({}, 15, QFont::DemiBold);
    auto* buttons = new QWidget;
    auto* line = new QHBoxLayout(buttons);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    accessButton_ = new SettingsButton({});
    // The action is read when pressed: the button stays while what it does follows the state.
    connect(accessButton_, &QPushButton::clicked, this, [this] {
        // `refresh()` stores the action together with the button's title, so a press does what the
        // button currently says.
        switch (accessAction_) {
        case RemindersAccessAction::connect: reminders_.connect(); break;
        case RemindersAccessAction::refresh: reminders_.refresh(); break;
        case RemindersAccessAction::chooseFolder:
            if (actions_.chooseFolder) actions_.chooseFolder();
            break;
        case RemindersAccessAction::none: break;
        }
    });
    line->addWidget(accessButton_);
    line->addStretch(1);
    openFolder_ = new SettingsButton({});
    connect(openFolder_, &QPushButton::clicked, this, [this] {
        if (actions_.openFolder) actions_.openFolder();
    });
    line->addWidget(openFolder_);

    error_ = settingsLabel({}, 11, QFont::Normal, SettingsColor::accent);
    error_->setWordWrap(true);
    // Plain text keeps a message containing markup characters from being rendered as rich text.
    error_->setTextFormat(Qt::PlainText);
    // The member holds the whole line, so hiding it removes the symbol together with the message.
    errorLine_ = symbolLine(new SettingsSymbol("exclamationmark.circle", 11, SettingsColor::primaryText), error_);
    return settingsPaddedCard({symbolLine(accessSymbol_, accessLabel_), buttons, errorLine_}, 14);
}

QWidget* RemindersSettingsView::makeListCard() {
    lists_ = new QComboBox;
    followAssistiveChoice(lists_);
    lists_->setAccessibleName(QStringLiteral("Reminder list"));
    lists_->setMaximumWidth(200);
    // `activated` fires only when the user picks an entry, not when `syncLists()` sets the index,
    // so following the controller never comes back as a user's choice. The item data carries the
    // list's id, which unlike a title tells apart two lists of the same name.
    connect(lists_, &QComboBox::activated, this,
            [this](int index) { reminders_.selectList(lists_->itemData(index).toString().toStdString(), true); });
    auto* card = new SettingsCard;
    listRow_ = new SettingsRow(QStringLiteral("Current list"), {}, lists_);
    card->addRow(listRow_, false);
    listCard_ = card;
    return card;
}

// `refresh()` shows or hides these widgets explicitly, and `isHidden()` reports that even while
// the window isn't on screen, when `isVisible()` would be false for all of them.
QPushButton* RemindersSettingsView::accessButton() const { return accessButton_->isHidden() ? nullptr : accessButton_; }
QLabel* RemindersSettingsView::errorLabel() const { return errorLine_->isHidden() ? nullptr : error_; }
QComboBox* RemindersSettingsView::listPicker() const { return listCard_->isHidden() ? nullptr : lists_; }

void RemindersSettingsView::refresh() {
    // Without the callback the card counts as enabled.
    const bool enabled = actions_.isCardEnabled ? actions_.isCardEnabled() : true;
    const ReminderAuthorization access = reminders_.authorization();

    const RemindersStorePlace place = actions_.storePlace ? actions_.storePlace() : RemindersStorePlace{};
    const RemindersAccessLabel label = remindersAccessLabel(enabled, access, place);
    if (accessSymbol_->name() != label.symbol) accessSymbol_->setName(label.symbol);
    if (accessLabel_->text() != qt(label.text)) accessLabel_->setText(qt(label.text));

    const RemindersAccessButton button =
        remindersAccessButton(enabled, access, reminders_.isConnecting(), reminders_.isLoading(), place);
    // Kept for the click handler, which reads it at the moment of the press.
    accessAction_ = button.action;
    accessButton_->setVisible(button.action != RemindersAccessAction::none);
    setShownText(accessButton_, qt(button.title));
    accessButton_->setEmphasis(button.prominent ? SettingsButtonEmphasis::primary : SettingsButtonEmphasis::secondary);
    accessButton_->setEnabled(button.enabled);

    // Always offered; with nothing to open it does nothing.
    // The app's name comes from its desktop entry: shown literally.
    setShownText(openFolder_, literalButtonText(qt(remindersOpenAppTitle(place))));
    if (footer_->text() != qt(remindersPageFooter(place))) footer_->setText(qt(remindersPageFooter(place)));

    const auto& message = reminders_.errorMessage();
    errorLine_->setVisible(message.has_value());
    // With no message the text is emptied too, so the hidden label doesn't keep an old error.
    if (error_->text() != qt(message.value_or(""))) error_->setText(qt(message.value_or("")));

    // A disabled card or an empty collection hides the picker with its whole card.
    listCard_->setVisible(enabled && !reminders_.collection().lists().empty());
    const QString note = qt(remindersUnavailableListsNote(reminders_.collection()));
    if (listRow_->subtitle() != note) listRow_->setSubtitle(note);
    syncLists();
}

// The entries change only when the lists do, so an open menu stays open.
void RemindersSettingsView::syncLists() {
    const ReminderCollection& collection = reminders_.collection();
    // The count is compared first because the loop walks only the collection and would miss extra
    // entries at the picker's end. Order matters as well: entries a, b against lists b, a have
    // equal counts but differ at index 0, so the picker is rebuilt.
    bool same = lists_->count() == static_cast<int>(collection.lists().size());
    for (std::size_t i = 0; same && i < collection.lists().size(); ++i) {
        const ReminderList& list = collection.lists()[i];
        same = lists_->itemData(static_cast<int>(i)).toString() == qt(list.id) &&
               lists_->itemText(static_cast<int>(i)) == qt(list.title);
    }
    if (!same) {
        // Clearing and refilling moves the current index, and the blocker keeps those passing
        // values from being signalled. It ends with this block, before the real selection is set.
        const QSignalBlocker blocker(lists_);
        lists_->clear();
        for (const ReminderList& list : collection.lists()) lists_->addItem(qt(list.title), qt(list.id));
    }
    // No option shows as chosen while no list is selected.
    const int selected = collection.selectedID() ? lists_->findData(qt(*collection.selectedID())) : -1;
    // `findData` also gives -1 for an id that isn't among the entries, so that case shows no
    // choice either. After a rebuild Qt has made the first entry current, index 0; with no list
    // selected, 0 differs from -1 and the choice is cleared.
    if (lists_->currentIndex() != selected) lists_->setCurrentIndex(selected);
}

// Gathers label texts first, then button texts, from all nesting levels. `isVisibleTo(this)` asks
// whether a widget would show if the page did, so the result doesn't depend on the window being
// open. Entries of the list picker aren't included.
QStringList RemindersSettingsView::texts() const {
    QStringList result;
    for (const QLabel* label : findChildren<QLabel*>()) {
        if (label->isVisibleTo(this)) result << label->text();
    }
    for (const QPushButton* button : findChildren<QPushButton*>())
        if (button->isVisibleTo(this)) result << button->text();
    return result;
}

}  // namespace perchlight
