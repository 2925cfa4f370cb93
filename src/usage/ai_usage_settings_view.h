#pragma once

#include <map>
#include <memory>

#include <QPointer>
#include <QWidget>

#include "settings/keyed_rows.h"
#include "usage/ai_usage_page_actions.h"
#include "usage/usage_records.h"

class QLabel;
class QVBoxLayout;

namespace perchlight {

class AIUsageAccountRow;
class AIUsageService;
class SettingsButton;
class AddAIUsageAccountSheet;

// The AI Usage settings page: one card per tool with its status, the
// connect buttons and its accounts, the connection error and a detection
// button. Everything it shows comes from the usage service.
class AIUsageSettingsView final : public QWidget {
    Q_OBJECT
public:
    AIUsageSettingsView(AIUsageService& service, AIUsagePageActions actions, QWidget* parent = nullptr);

    void connectCurrentAccount(AIProvider provider);
    // Draws the service's state again (also after the card's switch changed).
    void refresh();
    // Opens the add-account sheet for a provider; one at a time.
    AddAIUsageAccountSheet* addAccount(AIProvider provider);

    // For tests and the window: the parts that change.
    QLabel* connectionErrorLabel() const { return error_; }
    QLabel* statusLabel(AIProvider provider) const { return cards_.at(provider).status; }
    QWidget* installLink(AIProvider provider) const { return cards_.at(provider).install; }
    SettingsButton* connectButton(AIProvider provider) const { return cards_.at(provider).connectCurrent; }
    SettingsButton* addButton(AIProvider provider) const { return cards_.at(provider).add; }
    QWidget* busyIndicator(AIProvider provider) const { return cards_.at(provider).busy; }
    std::vector<AIUsageAccountRow*> rows(AIProvider provider) const;
    AddAIUsageAccountSheet* sheet() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct ProviderCard {
        QLabel* status = nullptr;
        SettingsButton* connectCurrent = nullptr;
        SettingsButton* add = nullptr;
        QWidget* busy = nullptr;
        QWidget* install = nullptr;
        // Each account's row under its divider, kept by the account's id.
        std::shared_ptr<KeyedRows<Uuid>> rows;
    };

    QWidget* makeProviderCard(AIProvider provider);
    void syncRows(AIProvider provider);

    AIUsageService& service_;
    AIUsagePageActions actions_;
    QWidget* errorLine_ = nullptr;
    QLabel* error_ = nullptr;
    std::map<AIProvider, ProviderCard> cards_;
    // Guarded, not cleared from its destroyed signal: when the view is the
    // window, the sheet is its child and goes after the view's own part.
    QPointer<AddAIUsageAccountSheet> sheet_;
};

}  // namespace perchlight
