#pragma once

#include <memory>
#include <string>

#include <QWidget>

#include "settings/keyed_rows.h"
#include "usage/ai_usage_page_actions.h"
#include "usage/usage_records.h"

class QLabel;
class QLineEdit;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace perchlight {

class SettingsElidedLine;

class AIUsageService;
class SettingsButton;

// One connected account on the AI Usage page: its name field, "Show", the
// menu with Refresh, Reconnect and Disconnect, its reading, error and folder.
class AIUsageAccountRow final : public QWidget {
    Q_OBJECT
public:
    AIUsageAccountRow(AIUsageService& service, AIUsageAccount account, AIUsagePageActions actions,
                      QWidget* parent = nullptr);

    const AIUsageAccount& account() const { return account_; }
    void setAccount(const AIUsageAccount& account);
    // Draws the service's state at `now`.
    void refresh();

    QLineEdit* nameField() const { return name_; }
    SettingsButton* saveButton() const { return save_; }
    SettingsButton* showButton() const { return show_; }
    QToolButton* menuButton() const { return menu_; }
    // The texts of the usage block, error and folder lines, top to bottom.
    QStringList lines() const;

    void save();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refreshUsage();
    QWidget* makeUsageLine(const std::string& key);

    AIUsageService& service_;
    AIUsageAccount account_;
    AIUsagePageActions actions_;
    QLineEdit* name_;
    SettingsButton* save_;
    SettingsButton* show_;
    QToolButton* menu_;
    QWidget* usage_;
    // The reading's lines by what they show ("identity", "window:5h", "status"…).
    std::unique_ptr<KeyedRows<std::string>> usageLines_;
    // "Reading usage…", in the usage block's place while a reading runs without one.
    QLabel* reading_;
    // The account's last error, shown whether or not a reading is held or running.
    QLabel* error_;
    SettingsElidedLine* folder_;
    QTimer* ticker_;
};

}  // namespace perchlight
