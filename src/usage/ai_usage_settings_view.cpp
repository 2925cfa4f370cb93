/*
 * Builds the settings page for the usage accounts: a shared error line, then one card per provider
 * with its tool status, its buttons and a row per connected account. Buttons call the service and
 * don't touch the widgets; the service answers through changed(), and refresh() then rewrites the
 * page from the service's state. The cards must be built before the first refresh(), which walks
 * cards_ and syncs each card's rows. The service is held by reference and has to outlive the view.
 */
#include "usage/ai_usage_settings_view.h"
#include "platform/qt_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "settings/settings_kit.h"
#include "settings/settings_symbol.h"
#include "usage/add_ai_usage_account_sheet.h"
#include "usage/ai_usage_account_row.h"
#include "usage/ai_usage_service.h"
#include "usage/usage_texts.h"

namespace perchlight {

QWidget* usageBusyIndicator(QWidget* parent);

namespace {

const char* providerDescription(AIProvider provider) {
    // Every provider other than codex gets the Claude text, so a further provider needs its own
    // case here.
    return provider == AIProvider::codex
               ? "Uses the Codex CLI sign-in to read subscription usage and available credits."
               : "Connecting adds a Claude Code status-line reader and preserves existing output. Usage updates after "
                 "normal CLI activity.";
}

}  // namespace

AIUsageSettingsView::AIUsageSettingsView(AIUsageService& service, AIUsagePageActions actions, QWidget* parent)
    : QWidget(parent), service_(service), actions_(std::move(actions)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new SettingsPage;
    outer->addWidget(page);
    page->add(settingsPageTitle(QStringLiteral("AI Usage")));
    page->add(
        settingsNote(QStringLiteral("Two fingers: left/right switches providers; up/down switches accounts."), 11));

    // Symbol and text share one container, so refresh() can hide the whole line with a single
    // call.
    errorLine_ = new QWidget;
    auto* errorRow = new QHBoxLayout(errorLine_);
    errorRow->setContentsMargins(0, 0, 0, 0);
    errorRow->addWidget(new SettingsSymbol("exclamationmark.circle", 12, SettingsColor::secondaryText), 0,
                        Qt::AlignTop);
    error_ = settingsNote(QString(), 11);
    errorRow->addWidget(error_, 1);
    page->add(errorLine_);

    for (const AIProvider provider : allAIProviders) page->add(makeProviderCard(provider));

    auto* detect = new SettingsButton(QStringLiteral("Check installed CLIs again"));
    detect->setCompact(true);
    QObject::connect(detect, &QPushButton::clicked, this, [this] { service_.detect(); });
    page->add(detect);
    page->stack()->setAlignment(detect, Qt::AlignLeft);
    page->add(settingsNote(QStringLiteral("Sign-in stays in the CLI. Credits appear only when reported; Claude session "
                                          "costs are estimates. Disconnecting restores the prior Claude status line "
                                          "if unchanged."),
                           10));

    QObject::connect(&service_, &AIUsageService::changed, this, &AIUsageSettingsView::refresh);
    // changed() only reports later changes, so the state the service already has is drawn once by
    // hand.
    refresh();
}

QWidget* AIUsageSettingsView::makeProviderCard(AIProvider provider) {
    // Creates the map entry that the other methods rely on: rows() and syncRows() use at(), which
    // throws for a provider whose card was never made.
    ProviderCard& card = cards_[provider];
    auto* frame = new SettingsCard;
    auto* body = new QWidget;
    auto* stack = new QVBoxLayout(body);
    stack->setContentsMargins(18, 18, 18, 18);
    stack->setSpacing(14);

    auto* header = new QHBoxLayout;
    auto* names = new QVBoxLayout;
    names->setSpacing(5);
    names->addWidget(settingsLabel(qt(providerName(provider)), 18, QFont::DemiBold));
    card.status = settingsNote(QString(), 10);
    // One line: the version and the tool's name, beside the header's free room.
    card.status->setWordWrap(false);
    names->addWidget(card.status);
    header->addLayout(names);
    header->addStretch(1);
    auto* dashboard = new SettingsButton(QStringLiteral("Usage dashboard"));
    dashboard->setCompact(true);
    QObject::connect(dashboard, &QPushButton::clicked, this, [this, provider] {
        // Actions may be unset, and calling an empty std::function throws, so each one is tested
        // first.
        if (actions_.openURL) actions_.openURL(dashboardURL(provider));
    });
    header->addWidget(dashboard, 0, Qt::AlignTop);
    stack->addLayout(header);
    stack->addWidget(settingsNote(QString::fromUtf8(providerDescription(provider)), 11));

    auto* actionsRow = new QHBoxLayout;
    card.connectCurrent = new SettingsButton(QStringLiteral("Connect current account"));
    card.connectCurrent->setCompact(true);
    card.add = new SettingsButton(QStringLiteral("Add another account\u2026"));
    card.add->setCompact(true);
    card.busy = usageBusyIndicator(body);
    actionsRow->addWidget(card.connectCurrent);
    actionsRow->addWidget(card.add);
    actionsRow->addStretch(1);
    actionsRow->addWidget(card.busy);
    stack->addLayout(actionsRow);
    QObject::connect(card.connectCurrent, &QPushButton::clicked, this,
                     [this, provider] { connectCurrentAccount(provider); });
    QObject::connect(card.add, &QPushButton::clicked, this, [this, provider] { addAccount(provider); });

    // Captured by value, because the link's callback runs long after this function has returned.
    const std::string installURL = installPageURL(provider);
    auto* install = new SettingsLink(qt("Install " + providerName(provider) + " CLI"), 11, [this, installURL] {
        if (actions_.openURL) actions_.openURL(installURL);
    });
    card.install = install;
    stack->addWidget(install);

    auto* accounts = new QVBoxLayout;
    accounts->setSpacing(14);
    stack->addLayout(accounts);
    // The layout starts empty; syncRows() fills it through this object, which keeps track of the
    // row widget belonging to each account id.
    card.rows = std::make_shared<KeyedRows<Uuid>>(accounts);
    frame->addWidget(body);
    return frame;
}

std::vector<AIUsageAccountRow*> AIUsageSettingsView::rows(AIProvider provider) const {
    std::vector<AIUsageAccountRow*> rows;
    // The tracked widgets are the holders syncRows() wraps around a divider and a row, so the
    // account row itself has to be looked up inside.
    for (QWidget* row : cards_.at(provider).rows->rows()) rows.push_back(row->findChild<AIUsageAccountRow*>());
    return rows;
}

void AIUsageSettingsView::showEvent(QShowEvent* event) {
    // didDetect() turns true once a detection has finished, so opening the page later doesn't
    // search again; the button above the closing note is there for that.
    if (!service_.didDetect()) service_.detect();
    QWidget::showEvent(event);
}

void AIUsageSettingsView::refresh() {
    const auto& error = service_.connectionError();
    errorLine_->setVisible(error.has_value());
    error_->setText(error ? qt(*error) : QString());
    for (auto& [provider, card] : cards_) {
        const auto found = service_.installed().find(provider);
        const std::optional<UsageCLI> tool =
            found == service_.installed().end() ? std::nullopt : std::optional<UsageCLI>(found->second);
        card.status->setText(qt(cliStatus(tool, service_.didDetect())));
        // Before the first detection ends, a missing tool only means "not known yet", so the
        // install link waits for didDetect().
        card.install->setVisible(service_.didDetect() && !tool);
        // The service runs one connection at a time, for whichever provider, so a connection
        // started from one card disables the buttons and shows the busy sign on every card.
        card.connectCurrent->setEnabled(!service_.isConnecting());
        card.add->setEnabled(!service_.isConnecting());
        card.busy->setVisible(service_.isConnecting());
        syncRows(provider);
    }
}

// Rows stay while their account is listed, so a name being typed in one
// survives the service's changes, another account's arrival included.
void AIUsageSettingsView::syncRows(AIProvider provider) {
    ProviderCard& card = cards_.at(provider);
    std::vector<Uuid> listed;
    // Points into the service's own account list, and both callbacks below capture this local map
    // by reference. They are valid only during the sync() call, and nothing run from them may add
    // or remove accounts.
    std::map<Uuid, const AIUsageAccount*> accounts;
    for (const auto& account : service_.accounts()) {
        if (account.provider != provider) continue;
        listed.push_back(account.id);
        accounts.emplace(account.id, &account);
    }
    card.rows->sync(
        listed,
        [this, &accounts](const Uuid& id) {
            auto* holder = new QWidget;
            auto* stack = new QVBoxLayout(holder);
            stack->setContentsMargins(0, 0, 0, 0);
            // Matches the spacing of the accounts layout, so the gap below the divider equals the
            // gap between rows.
            stack->setSpacing(14);
            stack->addWidget(settingsDivider(0));
            stack->addWidget(new AIUsageAccountRow(service_, *accounts.at(id), actions_));
            return holder;
        },
        [&accounts](const Uuid& id, QWidget* holder) {
            // A kept row still holds the account as of the last sync; this hands it the current
            // one, which is how a new label reaches it.
            holder->findChild<AIUsageAccountRow*>()->setAccount(*accounts.at(id));
        });
}

void AIUsageSettingsView::connectCurrentAccount(AIProvider provider) {
    // Done before the connection is tried, so the card is switched on even when connecting fails.
    if (actions_.enableCard) actions_.enableCard();
    const std::string variable = configurationVariable(provider);
    const std::optional<std::string> value =
        actions_.environmentValue ? actions_.environmentValue(variable) : std::nullopt;
    const std::string home = actions_.home.empty() ? usageHomeFolder() : actions_.home;
    // A set variable is taken as it stands: "/srv/cli" gives "/srv/cli". Unset, with home
    // "/home/user", the folder is "/home/user/" followed by the provider's default folder, and the
    // flag passed below becomes true.
    const std::string folder = value ? *value : home + "/" + defaultFolder(provider);
    // The random id and the label "Personal" matter only for a new account: connect() swaps in a
    // stored account with the same provider, folder and default flag, so pressing the button twice
    // adds no duplicate. The completion is empty because the outcome arrives through changed().
    service_.connect(AIUsageAccount::make(Uuid::random(), provider, "Personal", folder, !value.has_value(), home),
                     [](bool) {});
}

AddAIUsageAccountSheet* AIUsageSettingsView::sheet() const { return sheet_; }

AddAIUsageAccountSheet* AIUsageSettingsView::addAccount(AIProvider provider) {
    // One sheet at a time: while one is open, a request returns it, even if it was opened for the
    // other provider.
    if (sheet_) return sheet_;
    sheet_ = new AddAIUsageAccountSheet(service_, provider, actions_, window());
    // The sheet deletes itself on closing, so callers may use the returned pointer only while it
    // is open.
    sheet_->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(sheet_, &QDialog::finished, sheet_, &QWidget::close);
    // open() returns at once, unlike exec(), so the caller gets the sheet while it is still
    // showing.
    sheet_->open();
    return sheet_;
}

}  // namespace perchlight
