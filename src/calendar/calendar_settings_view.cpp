#include "calendar/calendar_settings_view.h"

#include <algorithm>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "calendar/calendar_controller.h"
#include "settings/calendar_folder_row.h"
#include "settings/settings_kit.h"

namespace perchlight {
namespace {

QString qt(const std::string& text) { return QString::fromStdString(text); }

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

}  // namespace

std::vector<std::pair<std::string, std::vector<CalendarSource>>> calendarAccountGroups(
    const std::vector<CalendarSource>& calendars) {
    std::vector<std::pair<std::string, std::vector<CalendarSource>>> groups;
    for (const CalendarSource& source : calendars) {
        auto found = std::find_if(groups.begin(), groups.end(), [&](const auto& group) { return group.first == source.account; });
        if (found == groups.end()) {
            groups.push_back({source.account, {}});
            found = groups.end() - 1;
        }
        found->second.push_back(source);
    }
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
    // The page and its title stay; the window puts the enable card under the title.
    auto* page = new SettingsPage;
    outer->addWidget(page);
    page->add(settingsPageTitle(QStringLiteral("Calendar")));
    auto* body = new QWidget;
    column_ = new QVBoxLayout(body);
    column_->setContentsMargins(0, 0, 0, 0);
    page->add(body);
    page->addStretch();
    connect(&calendar_, &CalendarController::changed, this, &CalendarSettingsView::refresh);
    refresh();
}

void CalendarSettingsView::showStoreSettings(StoreSettings settings) {
    if (folderRow_) return;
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
        if (text == store_.addresses()) return;
        store_.setAddresses(text);
        calendar_.refresh();
    });
    auto* card = new SettingsCard;
    card->addRow(folderRow_, false);
    card->addRow(new SettingsRow(QStringLiteral("Your addresses"),
                                 QStringLiteral("Invitations you declined at these addresses show as declined. "
                                                "Separate addresses with commas."),
                                 addresses_));
    column_->insertWidget(0, card);
    column_->insertSpacing(1, 22);
    refreshStoreSettings();
}

void CalendarSettingsView::refreshStoreSettings() {
    if (!folderRow_) return;
    folderRow_->refresh();
    if (!addresses_->hasFocus()) addresses_->setText(qt(store_.addresses()));
}

void CalendarSettingsView::change(const std::function<void(CalendarSettings&)>& edit) {
    CalendarSettings settings = read_();
    edit(settings);
    write_(settings);
    calendar_.configure(settings);
}

SettingsToggle* CalendarSettingsView::calendarSwitch(const std::string& calendarID) const {
    const auto found = calendarSwitches_.find(calendarID);
    return found == calendarSwitches_.end() ? nullptr : found->second;
}

void CalendarSettingsView::refresh() {
    // Rebuilt whole after the current signal returns, as the page holds nothing.
    if (content_) content_->deleteLater();
    calendarSwitches_.clear();
    connect_ = nullptr;
    const CalendarSettings settings = read_();
    const bool enabled = isCardEnabled_ ? isCardEnabled_() : true;
    const CalendarAuthorization access = calendar_.authorization();

    content_ = new QWidget;
    auto* stack = new QVBoxLayout(content_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(22);
    const auto add = [stack](QWidget* widget) { stack->addWidget(widget); };

    std::vector<QWidget*> accessRows;
    if (enabled) {
        if (access == CalendarAuthorization::authorized) {
            auto* refreshButton = new QPushButton(QStringLiteral("Refresh"));
            refreshButton->setEnabled(!calendar_.isLoading());
            connect(refreshButton, &QPushButton::clicked, this, [this] { calendar_.refresh(); });
            accessRows.push_back(rowOf({settingsLabel(QStringLiteral("\u2713 Connected to your calendar folder"), 12),
                                        refreshButton},
                                       true));
        } else if (access == CalendarAuthorization::notDetermined || access == CalendarAuthorization::writeOnly) {
            connect_ = new QPushButton(calendar_.isConnecting() ? QStringLiteral("Connecting\u2026")
                                                                : QStringLiteral("Connect your calendar folder"));
            connect_->setEnabled(!calendar_.isConnecting());
            connect(connect_, &QPushButton::clicked, this, [this] { calendar_.connect(); });
            accessRows.push_back(rowOf({connect_}, false));
        }
    }
    accessRows.push_back(settingsNote(
        QStringLiteral("Perchlight only reads your selected calendars; it never creates, edits, or deletes events."), 11));
    if (const auto& error = calendar_.errorMessage()) accessRows.push_back(settingsNote(qt(*error), 11, SettingsColor::destructive));
    add(settingsPaddedCard(accessRows));

    if (enabled && access == CalendarAuthorization::authorized) {
        std::vector<QWidget*> rows{settingsSectionHeader(QStringLiteral("Calendars")),
                                   settingsNote(QStringLiteral("Choose the calendars to show. Overlaps are checked "
                                                               "within this selection."),
                                                11)};
        const auto& calendars = calendar_.snapshot().calendars;
        if (calendars.empty()) {
            rows.push_back(settingsNote(calendar_.isLoading() ? QStringLiteral("Loading calendars\u2026")
                                                              : QStringLiteral("No calendars are available on this computer."),
                                        12));
        }
        for (const auto& [account, sources] : calendarAccountGroups(calendars)) {
            // Account and calendar names come from the store: never rich text.
            QLabel* accountTitle = settingsLabel(qt(account), 11, QFont::DemiBold);
            accountTitle->setTextFormat(Qt::PlainText);
            rows.push_back(accountTitle);
            for (const CalendarSource& source : sources) {
                auto* dot = new QLabel(QStringLiteral("\u25CF"));
                dot->setStyleSheet(QStringLiteral("color: %1").arg(QColor::fromRgbF(source.red, source.green, source.blue).name()));
                auto* toggle = new SettingsToggle;
                toggle->setChecked(settings.calendarIDs.contains(source.id));
                toggle->setAccessibleName(QStringLiteral("Show ") + qt(source.title) + QStringLiteral(" from ") + qt(account));
                connect(toggle, &QAbstractButton::toggled, this, [this, id = source.id](bool on) {
                    change([&](CalendarSettings& edited) {
                        if (on) {
                            edited.calendarIDs.insert(id);
                        } else {
                            edited.calendarIDs.erase(id);
                        }
                    });
                });
                calendarSwitches_[source.id] = toggle;
                auto* title = settingsLabel(qt(source.title), 12);
                title->setTextFormat(Qt::PlainText);
                rows.push_back(rowOf({dot, title, toggle}, true));
            }
        }
        const bool missing = std::any_of(settings.calendarIDs.begin(), settings.calendarIDs.end(), [&](const std::string& id) {
            return std::none_of(calendars.begin(), calendars.end(), [&](const CalendarSource& s) { return s.id == id; });
        });
        if (missing) {
            rows.push_back(settingsNote(QStringLiteral("Some saved calendars are unavailable. Their selections will be "
                                                       "restored if they return."),
                                        10));
        }
        add(settingsPaddedCard(rows));
    }

    lookAhead_ = new QComboBox;
    lookAhead_->setAccessibleName(QStringLiteral("Look ahead"));
    lookAhead_->setFixedWidth(130);
    for (const CalendarLookAhead choice : allCalendarLookAheads) {
        lookAhead_->addItem(qt(std::string(calendarLookAheadTitle(choice))), days(choice));
    }
    lookAhead_->setCurrentIndex(lookAhead_->findData(days(settings.lookAhead)));
    connect(lookAhead_, &QComboBox::activated, this, [this](int index) {
        const auto choice = calendarLookAheadFromDays(lookAhead_->itemData(index).toInt());
        if (choice) change([&](CalendarSettings& edited) { edited.lookAhead = *choice; });
    });
    allDay_ = new SettingsToggle;
    allDay_->setAccessibleName(QStringLiteral("Show all-day events"));
    allDay_->setChecked(settings.showAllDay);
    connect(allDay_, &QAbstractButton::toggled, this,
            [this](bool on) { change([&](CalendarSettings& edited) { edited.showAllDay = on; }); });
    auto* rangeCard = new SettingsCard;
    rangeCard->addRow(new SettingsRow(QStringLiteral("Look ahead"),
                                      QStringLiteral("Earlier events from today remain available when browsing."), lookAhead_),
                      false);
    rangeCard->addRow(new SettingsRow(QStringLiteral("Show all-day events"),
                                      QStringLiteral("Show an all-day badge and include these events when swiping."), allDay_));
    add(rangeCard);

    smartLinks_ = new SettingsToggle;
    smartLinks_->setAccessibleName(QStringLiteral("Smart meeting-link detection"));
    smartLinks_->setChecked(settings.smartMeetingLinks);
    connect(smartLinks_, &QAbstractButton::toggled, this,
            [this](bool on) { change([&](CalendarSettings& edited) { edited.smartMeetingLinks = on; }); });
    add(settingsPaddedCard({rowOf({settingsLabel(QStringLiteral("Smart meeting-link detection"), 12, QFont::Medium), smartLinks_}, true),
                          settingsNote(qt(calendar_.intelligence().message()), 11),
                          settingsNote(QStringLiteral("Uses an on-device language model to choose between links in "
                                                      "ambiguous invitations. Standard Meet, Zoom, Teams, and Webex links "
                                                      "work without it."),
                                       11)},
                         10));
    add(settingsNote(QStringLiteral("Swipe left or right with two fingers to browse events. Dots mark event times "
                                          "on each day\u2019s timeline; the clock above the date returns to the next "
                                          "upcoming event. Click an event for details or its overlap indicator for "
                                          "conflicts. Canceled and declined invitations are hidden; all-day and Free "
                                          "events don\u2019t create conflict warnings."),
                           11));
    column_->addWidget(content_);
}

QStringList CalendarSettingsView::texts() const {
    QStringList shown;
    for (QLabel* label : content_->findChildren<QLabel*>()) shown << label->text();
    for (QPushButton* button : content_->findChildren<QPushButton*>()) shown << button->text();
    return shown;
}

}  // namespace perchlight
