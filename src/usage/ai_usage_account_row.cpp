#include "usage/ai_usage_account_row.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/date_time_texts.h"
#include "core/playback_snapshot.h"
#include "settings/settings_kit.h"
#include "usage/ai_usage_service.h"
#include "usage/usage_texts.h"

namespace perchlight {

namespace {

QString qt(const std::string& text) { return QString::fromStdString(text); }

// Spaces and tabs only: a pasted line break still counts as a name here.
bool blankOfSpaces(const QString& text) {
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
    usageStack_ = new QVBoxLayout(usage_);
    usageStack_->setContentsMargins(0, 0, 0, 0);
    usageStack_->setSpacing(6);
    stack->addWidget(usage_);
    error_ = settingsNote(QString(), 11);
    stack->addWidget(error_);
    folder_ = new QLabel(this);
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPointSizeF(9);
    folder_->setFont(mono);
    bindKitTextColor(folder_, SettingsColor::disabledText);
    stack->addWidget(folder_);

    // The windows, reset lines and staleness follow the clock while shown.
    ticker_ = new QTimer(this);
    ticker_->setInterval(30'000);
    QObject::connect(ticker_, &QTimer::timeout, this, &AIUsageAccountRow::rebuildUsage);

    QObject::connect(name_, &QLineEdit::textChanged, this, &AIUsageAccountRow::refresh);
    QObject::connect(name_, &QLineEdit::returnPressed, this, &AIUsageAccountRow::save);
    QObject::connect(save_, &QPushButton::clicked, this, &AIUsageAccountRow::save);
    QObject::connect(show_, &QPushButton::clicked, this, [this] {
        service_.select(account_);
        if (actions_.showCard) actions_.showCard();
    });
    refresh();
}

void AIUsageAccountRow::setAccount(const AIUsageAccount& account) {
    account_ = account;
    refresh();
}

void AIUsageAccountRow::save() {
    if (blankOfSpaces(name_->text())) return;
    service_.rename(account_, name_->text().toStdString());
}

void AIUsageAccountRow::refresh() {
    save_->setVisible(name_->text() != qt(account_.label));
    save_->setEnabled(!blankOfSpaces(name_->text()));
    show_->setEnabled(actions_.isCardEnabled && actions_.isCardEnabled());
    const auto error = service_.errors().find(account_.id);
    error_->setVisible(error != service_.errors().end());
    error_->setText(error != service_.errors().end() ? qt(error->second) : QString());
    folder_->setText(qt(account_.directory));
    rebuildUsage();
}

void AIUsageAccountRow::rebuildUsage() {
    while (QLayoutItem* item = usageStack_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto found = service_.snapshots().find(account_.id);
    if (found == service_.snapshots().end()) {
        if (service_.loading().count(account_.id)) usageStack_->addWidget(settingsNote(QStringLiteral("Reading usage\u2026"), 11));
        usage_->setVisible(usageStack_->count() > 0);
        return;
    }
    usage_->setVisible(true);
    const AIUsageSnapshot& snapshot = found->second;
    const Date now = service_.now();
    QLabel* identity = settingsLabel(qt(identityLine(snapshot)), 11, QFont::Medium);
    usageStack_->addWidget(identity);
    const auto windows = snapshot.currentWindows(now);
    for (const AIUsageWindow& window : windows) {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        QLabel* title = settingsLabel(qt(window.title), 11);
        title->setFixedWidth(50);
        auto* bar = new QProgressBar;
        bar->setRange(0, 100);
        bar->setValue(static_cast<int>(window.usedPercent));
        bar->setTextVisible(false);
        bar->setMaximumWidth(170);
        bar->setFixedHeight(6);
        line->addWidget(title);
        line->addWidget(bar, 1);
        line->addWidget(settingsLabel(qt(usedLineText(window)), 11));
        line->addStretch(1);
        usageStack_->addWidget(row);
        if (window.resetsAt) {
            const std::string date = DateTimeTexts::current().dateTimeText(*window.resetsAt);
            usageStack_->addWidget(settingsNote(qt(rowResetLine(window, now, date)), 10));
        }
    }
    if (windows.empty()) usageStack_->addWidget(settingsNote(qt(rowNoWindowsText(account_.provider)), 11));
    usageStack_->addWidget(settingsNote(qt(rowStatusLine(snapshot, now)), 10));
    for (const std::string& detail : rowDetailLines(snapshot)) usageStack_->addWidget(settingsNote(qt(detail), 11));
}

QStringList AIUsageAccountRow::lines() const {
    QStringList texts;
    for (QLabel* label : findChildren<QLabel*>()) {
        if (!label->isHidden() && !label->text().isEmpty()) texts << label->text();
    }
    return texts;
}

void AIUsageAccountRow::showEvent(QShowEvent* event) {
    rebuildUsage();
    ticker_->start();
    QWidget::showEvent(event);
}

void AIUsageAccountRow::hideEvent(QHideEvent* event) {
    ticker_->stop();
    QWidget::hideEvent(event);
}

}  // namespace perchlight
