/*
 * Shows one connected account: an editable name, its usage reading, the last error and its folder,
 * with actions that go to the usage service. The row keeps a copy of the account and looks up its
 * reading, loading state and error in the service by the account's id. setAccount() and edits of
 * the name run the full refresh(), while the timer and showing the row run only refreshUsage().
 * That method builds a list of keys, lets the keyed rows create or keep a widget for each, and
 * then fills in the texts.
 */
#include "usage/ai_usage_account_row.h"
#include "platform/qt_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "calendardata/date_time_texts.h"
#include "core/playback_snapshot.h"
#include "settings/settings_elided_line.h"
#include "settings/settings_kit.h"
#include "usage/ai_usage_service.h"
#include "usage/usage_texts.h"

namespace perchlight {

namespace {

// Spaces and tabs only: a pasted line break still counts as a name here.
bool blankOfSpaces(const QString& text) {
    // Empty text never enters the loop and so counts as blank too.
    for (const QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t')) return false;
    return true;
}

}  // namespace

AIUsageAccountRow::AIUsageAccountRow(AIUsageService& service, AIUsageAccount account, AIUsagePageActions actions,
                                     QWidget* parent)
    : QWidget(parent), service_(service), account_(std::move(account)), actions_(std::move(actions)) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(9);

    auto* nameRow = new QHBoxLayout;
    name_ = new QLineEdit(qt(account_.label), this);
    name_->setPlaceholderText(QStringLiteral("Account name"));
    name_->setAccessibleName(QStringLiteral("Account name"));
    name_->setMaximumWidth(180);
    save_ = new SettingsButton(QStringLiteral("Save"));
    save_->setCompact(true);
    show_ = new SettingsButton(QStringLiteral("Show"));
    show_->setCompact(true);
    menu_ = new QToolButton(this);
    menu_->setText(QStringLiteral("\u2026"));
    menu_->setAutoRaise(true);
    menu_->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(menu_);
    // The menu's actions read account_ when they are triggered, so they use the latest account
    // passed to setAccount(), not the one from construction.
    menu->addAction(QStringLiteral("Refresh"), this, [this] { service_.refresh(account_); });
    menu->addAction(QStringLiteral("Reconnect"), this, [this] { service_.connect(account_, nullptr); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("Disconnect account"), this, [this] { service_.remove(account_); });
    menu_->setMenu(menu);
    nameRow->addWidget(name_, 1);
    nameRow->addWidget(save_);
    nameRow->addStretch(1);
    nameRow->addWidget(show_);
    nameRow->addWidget(menu_);
    stack->addLayout(nameRow);

    usage_ = new QWidget(this);
    auto* usageStack = new QVBoxLayout(usage_);
    usageStack->setContentsMargins(0, 0, 0, 0);
    usageStack->setSpacing(6);
    // The keyed rows put their widgets into this layout; refreshUsage() decides which lines exist.
    usageLines_ = std::make_unique<KeyedRows<std::string>>(usageStack);
    stack->addWidget(usage_);
    reading_ = settingsNote(QStringLiteral("Reading usage\u2026"), 11);
    stack->addWidget(reading_);
    error_ = settingsNote(QString(), 11);
    stack->addWidget(error_);
    // One line each, shortened in the middle: a long folder path never widens the page.
    folder_ = new SettingsElidedLine(this);
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(9);
    folder_->setFont(mono);
    bindKitTextColor(folder_, SettingsColor::disabledText);
    stack->addWidget(folder_);

    // The windows, reset lines and staleness follow the clock while shown.
    ticker_ = new QTimer(this);
    // Every 30 seconds. Only showEvent() starts the timer, so a row that was never shown does not
    // tick.
    ticker_->setInterval(30'000);
    QObject::connect(ticker_, &QTimer::timeout, this, &AIUsageAccountRow::refreshUsage);

    QObject::connect(name_, &QLineEdit::textChanged, this, &AIUsageAccountRow::refresh);
    // Return works even while the Save button is hidden or disabled, which is why save() checks
    // the name itself.
    QObject::connect(name_, &QLineEdit::returnPressed, this, &AIUsageAccountRow::save);
    QObject::connect(save_, &QPushButton::clicked, this, &AIUsageAccountRow::save);
    QObject::connect(show_, &QPushButton::clicked, this, [this] {
        service_.select(account_);
        if (actions_.showCard) actions_.showCard();
    });
    refresh();
}

// The name field is left alone, so text being typed survives an update. Once the account arrives
// with the label that was typed, the two match and refresh() hides Save.
void AIUsageAccountRow::setAccount(const AIUsageAccount& account) {
    account_ = account;
    refresh();
}

void AIUsageAccountRow::save() {
    if (blankOfSpaces(name_->text())) return;
    // The text is passed on as typed, with any spaces at its ends, and account_ keeps its old
    // label until setAccount() brings the new one.
    service_.rename(account_, name_->text().toStdString());
}

void AIUsageAccountRow::refresh() {
    // Save shows only while the field differs from the stored label. An emptied field therefore
    // shows it, but disabled by the next line.
    save_->setVisible(name_->text() != qt(account_.label));
    save_->setEnabled(!blankOfSpaces(name_->text()));
    // Without an isCardEnabled action the button stays disabled.
    show_->setEnabled(actions_.isCardEnabled && actions_.isCardEnabled());
    // The reading stands in the usage block's place; the last failure stays
    // below it while the next reading runs, so a failing account's error does
    // not vanish at every retry.
    reading_->setVisible(!service_.snapshots().count(account_.id) && service_.loading().count(account_.id));
    const auto error = service_.errors().find(account_.id);
    const QString errorText = error != service_.errors().end() ? qt(error->second) : QString();
    error_->setVisible(!errorText.isEmpty());
    if (error_->text() != errorText) error_->setText(errorText);
    folder_->setLine(qt(account_.directory));
    refreshUsage();
}

// Creates the empty widget for a key, and refreshUsage() fills it in. The type made for each key
// must match the casts there: "identity" is an elided line, "window:" a row with two labels and a
// bar, and everything else a label. A new kind of key needs a change in both places.
QWidget* AIUsageAccountRow::makeUsageLine(const std::string& key) {
    if (key == "identity") {
        auto* identity = new SettingsElidedLine;
        QFont font = identity->font();
        font.setPixelSize(11);
        font.setWeight(QFont::Medium);
        identity->setFont(font);
        bindKitTextColor(identity, SettingsColor::primaryText);
        return identity;
    }
    // rfind() with position 0 tests for a prefix without searching the rest of the key.
    if (key.rfind("window:", 0) == 0) {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        QLabel* title = settingsLabel({}, 11);
        // refreshUsage() finds the row's two labels by their object names, so "title" and "used"
        // must stay the same in both methods.
        title->setObjectName(QStringLiteral("title"));
        title->setFixedWidth(50);
        auto* bar = new QProgressBar;
        bar->setRange(0, 100);
        bar->setTextVisible(false);
        bar->setMaximumWidth(170);
        bar->setFixedHeight(6);
        QLabel* used = settingsLabel({}, 11);
        used->setObjectName(QStringLiteral("used"));
        line->addWidget(title);
        line->addWidget(bar, 1);
        line->addWidget(used);
        line->addStretch(1);
        return row;
    }
    // The condition covers both comparisons: "status" and "reset:" lines get size 10, the others,
    // such as "noWindows" and "detail:", size 11.
    return settingsNote({}, key == "status" || key.rfind("reset:", 0) == 0 ? 10 : 11);
}

// The lines of the reading keep their widgets while they stay, so a refresh
// or the clock's tick changes only the figures.
void AIUsageAccountRow::refreshUsage() {
    const auto found = service_.snapshots().find(account_.id);
    usage_->setVisible(found != service_.snapshots().end());
    if (found == service_.snapshots().end()) {
        // Without a reading the key list is empty, so no line is asked for and the empty factory
        // has nothing to create.
        usageLines_->sync({}, {});
        return;
    }
    const AIUsageSnapshot& snapshot = found->second;
    // One time for the whole pass, so the choice of windows, the reset lines and the status line
    // agree with each other.
    const Date now = service_.now();
    const auto windows = snapshot.currentWindows(now);
    const auto details = rowDetailLines(snapshot);
    // The keys are listed in display order. A window A with a reset time, a window B without one
    // and a single detail give identity, window:A, reset:A, window:B, status, detail:0.
    std::vector<std::string> keys{"identity"};
    for (const AIUsageWindow& window : windows) {
        keys.push_back("window:" + window.title);
        if (window.resetsAt) keys.push_back("reset:" + window.title);
    }
    if (windows.empty()) keys.push_back("noWindows");
    keys.push_back("status");
    for (std::size_t i = 0; i < details.size(); ++i) keys.push_back("detail:" + std::to_string(i));
    // Must come before the lookups below, which use the widgets without a null check: each key
    // looked up there has to be in this list under the same condition.
    usageLines_->sync(keys, [this](const std::string& key) { return makeUsageLine(key); });

    const auto setText = [](QLabel* label, const std::string& text) {
        // An unchanged text is not set again, so a tick that alters nothing leaves the label
        // alone.
        if (label->text() != qt(text)) label->setText(qt(text));
    };
    static_cast<SettingsElidedLine*>(usageLines_->find("identity"))->setLine(qt(identityLine(snapshot)));
    for (const AIUsageWindow& window : windows) {
        QWidget* row = usageLines_->find("window:" + window.title);
        setText(row->findChild<QLabel*>(QStringLiteral("title")), window.title);
        // The cast drops a fraction: 79.9 fills the bar to 79.
        row->findChild<QProgressBar*>()->setValue(static_cast<int>(window.usedPercent));
        setText(row->findChild<QLabel*>(QStringLiteral("used")), usedLineText(window));
        if (window.resetsAt) {
            const std::string date = DateTimeTexts::current().dateTimeText(*window.resetsAt);
            setText(static_cast<QLabel*>(usageLines_->find("reset:" + window.title)), rowResetLine(window, now, date));
        }
    }
    if (windows.empty())
        setText(static_cast<QLabel*>(usageLines_->find("noWindows")), rowNoWindowsText(account_.provider));
    setText(static_cast<QLabel*>(usageLines_->find("status")), rowStatusLine(snapshot, now));
    // Details are keyed by position, so a changed text reuses the label at its index, and only a
    // different number of details adds or removes lines.
    for (std::size_t i = 0; i < details.size(); ++i)
        setText(static_cast<QLabel*>(usageLines_->find("detail:" + std::to_string(i))), details[i]);
}

QStringList AIUsageAccountRow::lines() const {
    QStringList texts;
    // The search goes through all levels, so labels inside the window rows are included.
    // isHidden() tests the label's own flag; isVisible() would leave out every label while the
    // page is off screen.
    for (QLabel* label : findChildren<QLabel*>()) {
        if (!label->isHidden() && !label->text().isEmpty()) texts << label->text();
    }
    return texts;
}

void AIUsageAccountRow::showEvent(QShowEvent* event) {
    // The timer stands still while the row is hidden, so the figures may be old, and the first
    // tick comes only 30 seconds after the start.
    refreshUsage();
    // The reading may have changed its lines while the page was out of sight.
    relayoutUpToWindow(this);
    ticker_->start();
    QWidget::showEvent(event);
}

void AIUsageAccountRow::hideEvent(QHideEvent* event) {
    // Nothing needs the clock while the row is out of sight; showEvent() catches up.
    ticker_->stop();
    QWidget::hideEvent(event);
}

}  // namespace perchlight
