/*
 * Builds the Calendar settings page and keeps its controls in step with the stored settings and
 * the controller. The constructor makes the fixed cards and then calls refresh, which copies the
 * current state into them and runs again whenever the controller reports a change. A user's choice
 * takes the other direction: change edits a fresh copy of the record, writes it and configures the
 * controller. The handlers listen to signals that only user actions send, so refresh can set the
 * controls without writing anything back. The folder and address card is added separately by
 * showStoreSettings, and refresh also works without it.
 */
#include "calendar/calendar_settings_view.h"
#include "platform/qt_text.h"

#include <algorithm>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "calendar/calendar_controller.h"
#include "settings/calendar_folder_row.h"
#include "settings/settings_controls.h"
#include "settings/settings_kit.h"

namespace perchlight {
namespace {

// Puts the parts side by side. With stretchAfterFirst the free space goes before the last part:
// for three parts the stretch follows index 1 (1 + 2 == 3), so a dot and a title stay left and a
// switch sits at the right edge. Otherwise the space goes after the last part and the whole row
// stays left.
QWidget* rowOf(const std::vector<QWidget*>& parts, bool stretchAfterFirst) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        line->addWidget(parts[i]);
        if (stretchAfterFirst && i + 2 == parts.size()) line->addStretch(1);
    }
    if (!stretchAfterFirst) line->addStretch(1);
    return row;
}

void setShownText(QLabel* label, const QString& text) {
    if (label->text() != text) label->setText(text);
}

// The prefixes keep an account and a calendar with the same text apart as row keys. They are
// arrays, not pointers, because makeCalendarRow takes their length with sizeof: "account:"
// occupies 9 bytes with its terminator, so 8 characters are cut off.
constexpr char accountPrefix[] = "account:";
constexpr char calendarPrefix[] = "calendar:";

}  // namespace

// Calendars of one account need not be adjacent in the input. Accounts in the order B, A, B first
// give the groups B with two calendars and A with one, and the sort then puts A ahead of B.
std::vector<std::pair<std::string, std::vector<CalendarSource>>> calendarAccountGroups(
    const std::vector<CalendarSource>& calendars) {
    std::vector<std::pair<std::string, std::vector<CalendarSource>>> groups;
    for (const CalendarSource& source : calendars) {
        auto found = std::find_if(groups.begin(), groups.end(),
                                  [&](const auto& group) { return group.first == source.account; });
        if (found == groups.end()) {
            groups.push_back({source.account, {}});
            // push_back may move the groups in memory and invalidate the iterator, so it is taken
            // again from the new end.
            found = groups.end() - 1;
        }
        found->second.push_back(source);
    }
    // Strings compare by their character codes, not by language rules, so "Zeta" comes before
    // "alpha".
    std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return groups;
}

CalendarSettingsView::CalendarSettingsView(CalendarController& calendar, ReadSettings read, WriteSettings write,
                                           std::function<bool()> isCardEnabled, QWidget* parent)
    : QWidget(parent),
      calendar_(calendar),
      read_(std::move(read)),
      write_(std::move(write)),
      isCardEnabled_(std::move(isCardEnabled)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The window puts the enable card under the title.
    auto* page = new SettingsPage;
    outer->addWidget(page);
    page->add(settingsPageTitle(QStringLiteral("Calendar")));
    auto* body = new QWidget;
    column_ = new QVBoxLayout(body);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(22);
    column_->addWidget(makeAccessCard());
    column_->addWidget(makeCalendarsCard());
    column_->addWidget(makeRangeCard());
    column_->addWidget(makeSmartLinksCard());
    column_->addWidget(
        settingsNote(QStringLiteral("Swipe left or right with two fingers to browse events. Dots mark event times "
                                    "on each day\u2019s timeline; the clock above the date returns to the next "
                                    "upcoming event. Click an event for details or its overlap indicator for "
                                    "conflicts. Canceled and declined invitations are hidden; all-day and Free "
                                    "events don\u2019t create conflict warnings."),
                     11));
    page->add(body);
    page->addStretch();
    // The page holds the controller by reference, so the controller must outlive it.
    connect(&calendar_, &CalendarController::changed, this, &CalendarSettingsView::refresh);
    // Has to come after the cards are built, as it uses controls from each of them; it also fills
    // the labels that were created empty.
    refresh();
}

QWidget* CalendarSettingsView::makeAccessCard() {
    refresh_ = new SettingsButton(QStringLiteral("Refresh"));
    connect(refresh_, &QPushButton::clicked, this, [this] { calendar_.refresh(); });
    connectedLabel_ = settingsLabel({}, 12);
    connectedRow_ = rowOf({connectedLabel_, refresh_}, true);
    connect_ = new SettingsButton(QString(), SettingsButtonEmphasis::primary);
    connect(connect_, &QPushButton::clicked, this, [this] { calendar_.connect(); });
    // The row is kept as well as its button because refresh hides the row, and connectButton reads
    // that state.
    connectRow_ = rowOf({connect_}, false);
    error_ = settingsNote({}, 11, SettingsColor::destructive);
    error_->setTextFormat(Qt::PlainText);
    return settingsPaddedCard(
        {connectedRow_, connectRow_,
         settingsNote(QStringLiteral(
                          "Perchlight only reads your selected calendars; it never creates, edits, or deletes events."),
                      11),
         error_});
}

QWidget* CalendarSettingsView::makeCalendarsCard() {
    noCalendars_ = settingsNote({}, 12);
    missing_ =
        settingsNote(QStringLiteral("Some saved calendars are unavailable. Their selections will be restored if they "
                                    "return."),
                     10);
    // The order of these widgets matters: header, note, noCalendars_ and missing_ take the
    // positions 0 to 3, and the 3 passed to calendarRows_ below relies on that. Another widget
    // added ahead of missing_ means changing that number too.
    SettingsCard* card = settingsPaddedCard(18, 12);
    card->addWidget(settingsSectionHeader(QStringLiteral("Calendars")));
    card->addWidget(
        settingsNote(QStringLiteral("Choose the calendars to show. Overlaps are checked within this selection."), 11));
    card->addWidget(noCalendars_);
    card->addWidget(missing_);
    // The account titles and calendar rows go between the notes above and the missing note.
    calendarRows_ = std::make_unique<KeyedRows<std::string>>(card->stack(), 3);
    calendars_ = card;
    return card;
}

QWidget* CalendarSettingsView::makeRangeCard() {
    lookAhead_ = new QComboBox;
    followAssistiveChoice(lookAhead_);
    lookAhead_->setAccessibleName(QStringLiteral("Look ahead"));
    lookAhead_->setFixedWidth(130);
    for (const CalendarLookAhead choice : allCalendarLookAheads) {
        // Each item carries its number of days, so choices are stored and found again by days and
        // do not depend on the order of the list.
        lookAhead_->addItem(qt(std::string(calendarLookAheadTitle(choice))), days(choice));
    }
    // activated is sent for a user's choice only, so the setCurrentIndex in refresh writes
    // nothing.
    connect(lookAhead_, &QComboBox::activated, this, [this](int index) {
        const auto choice = calendarLookAheadFromDays(lookAhead_->itemData(index).toInt());
        // A number of days that matches no choice leaves the settings untouched.
        if (choice) change([&](CalendarSettings& edited) { edited.lookAhead = *choice; });
    });
    allDay_ = new SettingsToggle;
    allDay_->setAccessibleName(QStringLiteral("Show all-day events"));
    // Clicks only: the page setting the switch to the stored value writes nothing.
    connect(allDay_, &QAbstractButton::clicked, this,
            [this](bool on) { change([&](CalendarSettings& edited) { edited.showAllDay = on; }); });
    auto* card = new SettingsCard;
    card->addRow(
        new SettingsRow(QStringLiteral("Look ahead"),
                        QStringLiteral("Earlier events from today remain available when browsing."), lookAhead_),
        false);
    card->addRow(new SettingsRow(QStringLiteral("Show all-day events"),
                                 QStringLiteral("Show an all-day badge and include these events when swiping."),
                                 allDay_));
    return card;
}

QWidget* CalendarSettingsView::makeSmartLinksCard() {
    smartLinks_ = new SettingsToggle;
    smartLinks_->setAccessibleName(QStringLiteral("Smart meeting-link detection"));
    // A disabled switch sends no clicks, so the stored choice survives while refresh shows the
    // switch off for lack of a language model.
    connect(smartLinks_, &QAbstractButton::clicked, this,
            [this](bool on) { change([&](CalendarSettings& edited) { edited.smartMeetingLinks = on; }); });
    intelligence_ = settingsNote({}, 11);
    return settingsPaddedCard(
        {rowOf({settingsLabel(QStringLiteral("Smart meeting-link detection"), 12, QFont::Medium), smartLinks_}, true),
         intelligence_,
         settingsNote(
             QStringLiteral("Uses an on-device language model to choose between links in ambiguous invitations. "
                            "Standard Meet, Zoom, Teams, and Webex links work without it."),
             11)},
        10);
}

void CalendarSettingsView::showStoreSettings(StoreSettings settings) {
    // The card is added once; a later call returns before it replaces store_.
    if (folderRow_) return;
    // Set before the rows are made, since their callbacks read through store_.
    store_ = std::move(settings);
    folderRow_ = new CalendarFolderRow(store_.folder, [this](std::function<void()> finished) {
        store_.chooseFolder([this, finished] {
            if (finished) finished();
            // A new folder: read it now.
            calendar_.refresh();
        });
    });
    addresses_ = new QLineEdit;
    addresses_->setAccessibleName(QStringLiteral("Your addresses"));
    addresses_->setPlaceholderText(QStringLiteral("you@example.org"));
    addresses_->setMinimumWidth(220);
    connect(addresses_, &QLineEdit::editingFinished, this, [this] {
        const std::string text = addresses_->text().trimmed().toStdString();
        // editingFinished also comes when the field merely loses focus. Comparing the trimmed text
        // with the stored one avoids writing and reading the calendars again when nothing was
        // edited.
        if (text == store_.addresses()) return;
        store_.setAddresses(text);
        calendar_.refresh();
    });
    auto* card = new SettingsCard;
    if (store_.sourceRow) {
        // Both an unset function and a null widget mean that there is no source row.
        if (QWidget* source = store_.sourceRow()) card->addRow(source, false);
    }
    card->addRow(folderRow_, false);
    card->addRow(new SettingsRow(QStringLiteral("Your addresses"),
                                 QStringLiteral("Invitations you declined at these addresses show as declined. "
                                                "Separate addresses with commas."),
                                 addresses_));
    column_->insertWidget(0, card);
    refreshStoreSettings();
    // store_ can now tell whether the desktop calendars are in use, which decides the "Connected
    // to" wording and whether the folder row shows.
    refresh();
}

void CalendarSettingsView::refreshStoreSettings() {
    // Until showStoreSettings has run, neither the folder row nor the address field exists.
    if (!folderRow_) return;
    folderRow_->refresh();
    // While the user is typing, the stored value must not replace the unfinished text.
    if (!addresses_->hasFocus()) addresses_->setText(qt(store_.addresses()));
}

// Starts from the stored record and not from the controls, so fields the edit does not touch keep
// their stored values. The write comes before configure: if configuring makes the controller
// report a change, refresh reads the record again, and an old record would set the control back.
void CalendarSettingsView::change(const std::function<void(CalendarSettings&)>& edit) {
    CalendarSettings settings = read_();
    edit(settings);
    write_(settings);
    calendar_.configure(settings);
}

// isHidden tells whether the row itself was hidden, not whether it is on screen, so this also
// works before the window is shown.
QPushButton* CalendarSettingsView::connectButton() const { return connectRow_->isHidden() ? nullptr : connect_; }

SettingsToggle* CalendarSettingsView::calendarSwitch(const std::string& calendarID) const {
    QWidget* row = calendarRows_->find(calendarPrefix + calendarID);
    // Null when the calendar has no row, so callers must check.
    return row ? row->findChild<SettingsToggle*>() : nullptr;
}

// Sets every state from the record and the controller without remembering the last one, so it may
// be called at any time after construction. With the card switched off, authorized is false even
// if access was granted, and the connected row, the connect row and the calendars card are all
// hidden.
void CalendarSettingsView::refresh() {
    const CalendarSettings settings = read_();
    // Without a callback the card counts as enabled.
    const bool enabled = isCardEnabled_ ? isCardEnabled_() : true;
    const CalendarAuthorization access = calendar_.authorization();
    const bool authorized = enabled && access == CalendarAuthorization::authorized;

    // usesDesktop is unset until showStoreSettings provides it; the folder is assumed until then.
    const bool desktop = store_.usesDesktop && store_.usesDesktop();
    const QString where = desktop ? QStringLiteral("your desktop calendars") : QStringLiteral("your calendar folder");
    setShownText(connectedLabel_, QStringLiteral("\u2713 Connected to ") + where);
    if (folderRow_) folderRow_->setVisible(!desktop);
    connectedRow_->setVisible(authorized);
    refresh_->setEnabled(!calendar_.isLoading());
    // Connecting is offered only in the two states where access can still be asked for. In another
    // state that is not authorized neither row shows, which leaves the error note to explain.
    connectRow_->setVisible(
        enabled && (access == CalendarAuthorization::notDetermined || access == CalendarAuthorization::writeOnly));
    connect_->setText(calendar_.isConnecting() ? QStringLiteral("Connecting\u2026")
                                               : QStringLiteral("Connect ") + where);
    connect_->setEnabled(!calendar_.isConnecting());
    const auto& error = calendar_.errorMessage();
    error_->setVisible(error.has_value());
    setShownText(error_, error ? qt(*error) : QString());

    calendars_->setVisible(authorized);
    // Also called when the card is hidden; the key list is then empty.
    syncCalendarRows(settings, authorized);

    // findData gives -1 for a number of days that is not in the list, which leaves the box without
    // a selection.
    lookAhead_->setCurrentIndex(lookAhead_->findData(days(settings.lookAhead)));
    allDay_->setChecked(settings.showAllDay);
    // Without a language model to ask the switch would change nothing: it is
    // shown off and cannot be switched, with the reason beneath it, and the
    // stored choice is left as it is.
    const bool canChoose = calendar_.intelligence().available;
    smartLinks_->setChecked(canChoose && settings.smartMeetingLinks);
    smartLinks_->setEnabled(canChoose);
    setShownText(intelligence_, qt(calendar_.intelligence().message()));
}

// Creates the widget for a new key. Anything that does not start with the account prefix is taken
// for a calendar key, so a third kind of key would need its own branch ahead of that. A calendar
// row starts without title, color or switch state; syncCalendarRows fills them in.
QWidget* CalendarSettingsView::makeCalendarRow(const std::string& key) {
    // rfind with position 0 tests only the start of the key, so an account prefix further inside a
    // calendar id does not match.
    if (key.rfind(accountPrefix, 0) == 0) {
        // Account and calendar names come from the store: never rich text.
        QLabel* title = settingsLabel(qt(key.substr(sizeof accountPrefix - 1)), 11, QFont::DemiBold);
        title->setTextFormat(Qt::PlainText);
        return title;
    }
    // "calendar:work" loses its first 9 characters and gives "work".
    const std::string id = key.substr(sizeof calendarPrefix - 1);
    auto* dot = new QLabel(QStringLiteral("\u25CF"));
    // syncCalendarRows finds the dot and the title by these object names and uses them without a
    // null check, so the names must change in both places together.
    dot->setObjectName(QStringLiteral("dot"));
    auto* title = settingsLabel({}, 12);
    title->setObjectName(QStringLiteral("title"));
    title->setTextFormat(Qt::PlainText);
    auto* toggle = new SettingsToggle;
    // The id is captured by value because the handler outlives the key passed in. Inserting an id
    // that is already selected, or erasing one that is not, changes nothing in the set.
    connect(toggle, &QAbstractButton::clicked, this, [this, id](bool on) {
        change([&](CalendarSettings& edited) {
            if (on) {
                edited.calendarIDs.insert(id);
            } else {
                edited.calendarIDs.erase(id);
            }
        });
    });
    return rowOf({dot, title, toggle}, true);
}

// Works in two passes: first the list of keys decides which rows exist and in which order, then
// the loop writes the current values into them. Kept rows and new ones are treated alike, so a
// renamed or recolored calendar is updated in its existing row.
void CalendarSettingsView::syncCalendarRows(const CalendarSettings& settings, bool shown) {
    const auto& calendars = calendar_.snapshot().calendars;
    noCalendars_->setVisible(shown && calendars.empty());
    // Set even while the label is hidden, so it is right as soon as it shows.
    setShownText(noCalendars_, calendar_.isLoading() ? QStringLiteral("Loading calendars\u2026")
                                                     : QStringLiteral("No calendars are available on this computer."));
    std::vector<std::string> keys;
    if (shown) {
        for (const auto& [account, group] : calendarAccountGroups(calendars)) {
            keys.push_back(accountPrefix + account);
            for (const CalendarSource& source : group) keys.push_back(calendarPrefix + source.id);
        }
    }
    calendarRows_->sync(keys, [this](const std::string& key) { return makeCalendarRow(key); });
    for (const CalendarSource& source : calendars) {
        QWidget* row = calendarRows_->find(calendarPrefix + source.id);
        // With shown false no keys were passed, so the calendars in the snapshot have no rows.
        if (!row) continue;
        auto* dot = row->findChild<QLabel*>(QStringLiteral("dot"));
        // The color parts are fractions from 0 to 1: red 1, green 0, blue 0 gives "color:
        // #ff0000".
        const QString color =
            QStringLiteral("color: %1").arg(QColor::fromRgbF(source.red, source.green, source.blue).name());
        // Setting a style sheet makes Qt style the label again, so it is done only for a new
        // color.
        if (dot->styleSheet() != color) dot->setStyleSheet(color);
        setShownText(row->findChild<QLabel*>(QStringLiteral("title")), qt(source.title));
        auto* toggle = row->findChild<SettingsToggle*>();
        // setChecked does not send clicked, so showing the stored selection does not write it.
        toggle->setChecked(settings.calendarIDs.contains(source.id));
        // Names the account as well, since calendars in two accounts can share a title.
        toggle->setAccessibleName(QStringLiteral("Show ") + qt(source.title) + QStringLiteral(" from ") +
                                  qt(source.account));
    }
    // True when at least one selected id has no calendar in the snapshot: with a and b selected
    // and b and c present, a is missing. The selection itself is not changed here.
    const bool missing =
        std::any_of(settings.calendarIDs.begin(), settings.calendarIDs.end(), [&](const std::string& id) {
            return std::none_of(calendars.begin(), calendars.end(),
                                [&](const CalendarSource& s) { return s.id == id; });
        });
    missing_->setVisible(shown && missing);
}

// Lists the labels first and then the buttons, which is not the order on the page. isVisibleTo
// judges visibility as if the page were shown, so the result does not depend on an open window.
QStringList CalendarSettingsView::texts() const {
    QStringList shown;
    for (QLabel* label : findChildren<QLabel*>())
        if (label->isVisibleTo(this)) shown << label->text();
    for (QPushButton* button : findChildren<QPushButton*>())
        if (button->isVisibleTo(this)) shown << button->text();
    return shown;
}

}  // namespace perchlight
