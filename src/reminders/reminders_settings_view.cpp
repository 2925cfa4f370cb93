#include "reminders/reminders_settings_view.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "reminders/reminders_controller.h"
#include "reminders/reminders_settings_texts.h"
#include "settings/settings_kit.h"
#include "settings/settings_symbol.h"

namespace perchlight {
namespace {

QString qt(const std::string& text) { return QString::fromStdString(text); }

QWidget* symbolLine(const std::string& symbol, double size, QLabel* label) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    line->addWidget(new SettingsSymbol(symbol, size, SettingsColor::primaryText));
    line->addWidget(label, 1);
    return row;
}

}  // namespace

RemindersSettingsView::RemindersSettingsView(RemindersController& reminders, Actions actions, QWidget* parent)
    : QWidget(parent), reminders_(reminders), actions_(std::move(actions)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new SettingsPage;
    outer->addWidget(page);
    page->add(settingsPageTitle(QStringLiteral("Reminders")));
    auto* body = new QWidget;
    column_ = new QVBoxLayout(body);
    column_->setContentsMargins(0, 0, 0, 0);
    page->add(body);
    if (actions_.folderRows) {
        if (QWidget* folder = actions_.folderRows()) page->add(folder);
    }
    auto* gestures = settingsLabel(QStringLiteral("Two-finger gestures"), 14, QFont::Medium);
    auto* moves = settingsLabel(QStringLiteral("\u2190 \u2192 Switch lists\n\u2191 \u2193 Scroll reminders"), 13);
    moves->setStyleSheet(QStringLiteral("line-height: 150%"));
    page->add(settingsPaddedCard({gestures, moves,
                          settingsNote(QStringLiteral("Soonest due reminders appear at the bottom. Undated reminders "
                                                      "appear above, ordered by creation date."),
                                       12),
                          settingsNote(QStringLiteral("Hold a completion circle for 2 seconds; release early to cancel. "
                                                      "Progress counts completed reminders out of all reminders in "
                                                      "the list."),
                                       11)},
                         14));
    page->add(settingsNote(QStringLiteral("Connect chooses the folder that holds your lists. Disabling the app stops "
                                          "refreshes. Smart Lists and custom list icons aren\u2019t supported."),
                           11));
    page->addStretch();
    connect(&reminders_, &RemindersController::changed, this, &RemindersSettingsView::refresh);
    refresh();
}

void RemindersSettingsView::refresh() {
    // Rebuilt whole after the current signal returns, as the page holds nothing.
    if (content_) content_->deleteLater();
    const bool enabled = actions_.isCardEnabled ? actions_.isCardEnabled() : true;
    const ReminderAuthorization access = reminders_.authorization();

    content_ = new QWidget;
    auto* stack = new QVBoxLayout(content_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(22);

    const RemindersAccessLabel label = remindersAccessLabel(enabled, access);
    accessLabel_ = settingsLabel(qt(label.text), 15, QFont::DemiBold);
    std::vector<QWidget*> rows{symbolLine(label.symbol, 15, accessLabel_)};

    auto* buttons = new QWidget;
    auto* line = new QHBoxLayout(buttons);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    const RemindersAccessButton button =
        remindersAccessButton(enabled, access, reminders_.isConnecting(), reminders_.isLoading());
    accessButton_ = nullptr;
    if (button.action != RemindersAccessAction::none) {
        accessButton_ = new SettingsButton(qt(button.title), button.prominent ? SettingsButtonEmphasis::primary
                                                                              : SettingsButtonEmphasis::secondary);
        accessButton_->setEnabled(button.enabled);
        connect(accessButton_, &QPushButton::clicked, this, [this, action = button.action] {
            switch (action) {
            case RemindersAccessAction::connect: reminders_.connect(); break;
            case RemindersAccessAction::refresh: reminders_.refresh(); break;
            case RemindersAccessAction::chooseFolder:
                if (actions_.chooseFolder) actions_.chooseFolder();
                break;
            case RemindersAccessAction::none: break;
            }
        });
        line->addWidget(accessButton_);
    }
    line->addStretch(1);
    openFolder_ = new SettingsButton(QStringLiteral("Open Calendar Folder"));
    connect(openFolder_, &QPushButton::clicked, this, [this] {
        if (actions_.openFolder) actions_.openFolder();
    });
    line->addWidget(openFolder_);
    rows.push_back(buttons);

    error_ = nullptr;
    if (const auto& message = reminders_.errorMessage()) {
        error_ = settingsLabel(qt(*message), 11, QFont::Normal, SettingsColor::accent);
        error_->setWordWrap(true);
        error_->setTextFormat(Qt::PlainText);
        rows.push_back(symbolLine("exclamationmark.circle", 11, error_));
    }
    stack->addWidget(settingsPaddedCard(rows, 14));

    lists_ = nullptr;
    const ReminderCollection& collection = reminders_.collection();
    if (enabled && !collection.lists().empty()) {
        lists_ = new QComboBox;
        lists_->setAccessibleName(QStringLiteral("Reminder list"));
        lists_->setMaximumWidth(200);
        for (const ReminderList& list : collection.lists()) lists_->addItem(qt(list.title), qt(list.id));
        // No option shows as chosen while no list is selected.
        lists_->setCurrentIndex(collection.selectedID() ? lists_->findData(qt(*collection.selectedID())) : -1);
        connect(lists_, &QComboBox::activated, this, [this](int index) {
            reminders_.selectList(lists_->itemData(index).toString().toStdString(), true);
        });
        auto* card = new SettingsCard;
        card->addRow(new SettingsRow(QStringLiteral("Current list"), {}, lists_), false);
        stack->addWidget(card);
    }
    column_->addWidget(content_);
}

QStringList RemindersSettingsView::texts() const {
    QStringList result;
    for (const QLabel* label : findChildren<QLabel*>()) {
        if (label->isVisibleTo(this) || !isVisible()) result << label->text();
    }
    for (const QPushButton* button : findChildren<QPushButton*>()) result << button->text();
    return result;
}

}  // namespace perchlight
