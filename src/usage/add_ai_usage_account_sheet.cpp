/*
 * Collects a name and a configuration folder, offers the matching sign-in command and hands the
 * finished account to the usage service. Each edit and each change in the service leads to
 * refresh(), which alone decides what is enabled, visible and shown as an error. Connecting is
 * asynchronous: the sheet stays open until the service reports success, and cancelling tells the
 * service before the dialog closes.
 */
#include "usage/add_ai_usage_account_sheet.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

#include "settings/settings_kit.h"
#include "usage/ai_usage_service.h"
#include "usage/usage_texts.h"
#include "usage/usage_tools.h"

namespace perchlight {

QWidget* usageBusyIndicator(QWidget* parent) {
    auto* bar = new QProgressBar(parent);
    bar->setRange(0, 0);  // indeterminate
    bar->setTextVisible(false);
    bar->setFixedSize(48, 6);
    return bar;
}

AddAIUsageAccountSheet::AddAIUsageAccountSheet(AIUsageService& service, AIProvider provider, AIUsagePageActions actions,
                                               QWidget* parent)
    : QDialog(parent), service_(service), provider_(provider), actions_(std::move(actions)) {
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QString::fromStdString("Add a " + providerName(provider) + " account"));
    setFixedWidth(470);
    followKitAppearance(this);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(28, 28, 28, 28);
    stack->setSpacing(16);
    QLabel* title = settingsLabel(windowTitle(), 22, QFont::DemiBold);
    stack->addWidget(title);
    stack->addWidget(settingsNote(QStringLiteral("Use a separate CLI configuration folder for each account. Sign in "
                                                 "once with the CLI, then connect that folder here."),
                                  12));
    label_ = new QLineEdit(QStringLiteral("Work"), this);
    label_->setPlaceholderText(QStringLiteral("Account name"));
    stack->addWidget(label_);

    auto* folderRow = new QHBoxLayout;
    directory_ = new QLineEdit(this);
    directory_->setPlaceholderText(QStringLiteral("Configuration folder"));
    auto* choose = new SettingsButton(QStringLiteral("Choose\u2026"));
    // Push buttons in a QDialog are auto-default, so one with the focus would take Return away
    // from "Connect account". The other buttons here switch that off for the same reason.
    choose->setAutoDefault(false);
    folderRow->addWidget(directory_, 1);
    folderRow->addWidget(choose);
    stack->addLayout(folderRow);

    stack->addWidget(settingsNote(QStringLiteral("For a new account, copy this sign-in command and run it in your "
                                                 "terminal. Your existing CLI account stays unchanged."),
                                  11));
    copy_ = new SettingsButton(QStringLiteral("Copy sign-in command"));
    copy_->setAutoDefault(false);
    stack->addWidget(copy_, 0, Qt::AlignLeft);
    if (provider == AIProvider::claude) {
        stack->addWidget(settingsNote(QStringLiteral("Connect installs the usage status line in this profile. Launch "
                                                     "Claude with CLAUDE_CONFIG_DIR set to this same folder to receive "
                                                     "updates."),
                                      11));
    }
    error_ = settingsNote(QString(), 11);
    stack->addWidget(error_);

    auto* buttons = new QHBoxLayout;
    auto* cancel = new SettingsButton(QStringLiteral("Cancel"));
    cancel->setAutoDefault(false);
    connect_ = new SettingsButton(QStringLiteral("Connect account"), SettingsButtonEmphasis::primary);
    connect_->setDefault(true);  // Return
    progress_ = usageBusyIndicator(this);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    buttons->addWidget(progress_);
    buttons->addWidget(connect_);
    stack->addLayout(buttons);

    QObject::connect(choose, &QPushButton::clicked, this, &AddAIUsageAccountSheet::chooseFolder);
    QObject::connect(copy_, &QPushButton::clicked, this, &AddAIUsageAccountSheet::copySignInCommand);
    QObject::connect(connect_, &QPushButton::clicked, this, &AddAIUsageAccountSheet::connectAccount);
    QObject::connect(cancel, &QPushButton::clicked, this, &AddAIUsageAccountSheet::cancelAdding);
    // textChanged also fires for setText(), so a suggested or chosen folder updates the buttons
    // just as typing does.
    QObject::connect(label_, &QLineEdit::textChanged, this, &AddAIUsageAccountSheet::refresh);
    QObject::connect(directory_, &QLineEdit::textChanged, this, &AddAIUsageAccountSheet::refresh);
    QObject::connect(&service_, &AIUsageService::changed, this, &AddAIUsageAccountSheet::refresh);
    // Hides the progress bar and the empty error line and sets the buttons before the sheet is
    // first shown.
    refresh();
}

void AddAIUsageAccountSheet::showEvent(QShowEvent* event) {
    // Once per presentation: a user who minimised the sheet to run the copied
    // command must come back to the folder that command signs in to.
    if (!presented_) {
        presented_ = true;
        suggestFolder();
    }
    QDialog::showEvent(event);
}

void AddAIUsageAccountSheet::hideEvent(QHideEvent* event) {
    // A spontaneous hide comes from the window system, as when the window is minimised. A hide by
    // the program ends the presentation, so the next show suggests a new folder.
    if (!event->spontaneous()) presented_ = false;
    QDialog::hideEvent(event);
}

// Escape and closing the window end the sheet like "Cancel".
void AddAIUsageAccountSheet::reject() {
    // Called whether or not a connection is running, since Escape, closing and "Cancel" all end
    // here.
    service_.cancelConnection();
    QDialog::reject();
}

void AddAIUsageAccountSheet::suggestFolder() {
    // The random id gives each presentation its own suggestion, and it replaces whatever the field
    // held before.
    directory_->setText(QString::fromStdString(suggestedFolder(provider_, actions_.home, Uuid::random())));
    // The error lives in the service, not in the sheet, so one left from an earlier attempt would
    // otherwise show again in a newly opened sheet.
    service_.setConnectionError(std::nullopt);
}

// Each call makes a new id: the account behind the copied command and the one connected later
// share provider, name and folder, but not the id. An empty home in the actions falls back to
// usageHomeFolder().
AIUsageAccount AddAIUsageAccountSheet::accountFromFields() const {
    return AIUsageAccount::make(Uuid::random(), provider_, label_->text().toStdString(),
                                directory_->text().toStdString(), std::nullopt,
                                actions_.home.empty() ? usageHomeFolder() : actions_.home);
}

void AddAIUsageAccountSheet::refresh() {
    const bool complete = canConnect(label_->text().toStdString(), directory_->text().toStdString());
    copy_->setText(copied_ ? QStringLiteral("Copied sign-in command") : QStringLiteral("Copy sign-in command"));
    copy_->setEnabled(complete);
    // Off while a connection runs, which also keeps connectAccount() from starting a second one.
    connect_->setEnabled(complete && !service_.isConnecting());
    progress_->setVisible(service_.isConnecting());
    const auto& error = service_.connectionError();
    error_->setText(error ? QString::fromStdString(*error) : QString());
    error_->setVisible(error.has_value());
}

void AddAIUsageAccountSheet::chooseFolder() {
    if (!actions_.chooseFolder) return;
    const auto chosen = actions_.chooseFolder(this);
    // No choice leaves the folder and the copied state as they were.
    if (!chosen) return;
    directory_->setText(*chosen);
    // The command copied before belongs to the previous folder. setText() has already run
    // refresh() with the old flag, so the button's text needs the second refresh() below.
    copied_ = false;
    refresh();
}

void AddAIUsageAccountSheet::copySignInCommand() {
    // The method is public and can be called without the button, so it repeats the check that
    // enables it.
    if (!canConnect(label_->text().toStdString(), directory_->text().toStdString())) return;
    const QString command = QString::fromStdString(UsageCLI::signInCommand(accountFromFields()));
    // Only a clipboard that really holds the command may say it was copied.
    copied_ = actions_.copyText && actions_.copyText(command);
    refresh();
}

void AddAIUsageAccountSheet::connectAccount() {
    // The button's state, kept by refresh(), is the condition: both fields accepted and no
    // connection running. This also covers direct calls.
    if (!connect_->isEnabled()) return;
    // Runs before the outcome is known, so the card is switched on even if connecting then fails.
    if (actions_.enableCard) actions_.enableCard();
    // The answer may arrive after the sheet has been deleted; the QPointer is null by then and the
    // callback does nothing.
    QPointer<AddAIUsageAccountSheet> self(this);
    service_.connect(accountFromFields(), [self](bool connected) {
        // A failure leaves the sheet open with its fields, so the user can correct them and try
        // again.
        if (connected && self) self->accept();
    });
}

void AddAIUsageAccountSheet::cancelAdding() { reject(); }

}  // namespace perchlight
