#pragma once

#include <QDialog>

#include "usage/ai_usage_page_actions.h"
#include "usage/usage_records.h"

class QLabel;
class QLineEdit;

namespace perchlight {

class AIUsageService;
class SettingsButton;

// Connects a further account of one tool: proposes a new hidden folder,
// copies the sign-in command that creates it, and connects the folder once
// the user signed in there. Window-modal; Escape cancels, Return connects.
class AddAIUsageAccountSheet final : public QDialog {
    Q_OBJECT
public:
    AddAIUsageAccountSheet(AIUsageService& service, AIProvider provider, AIUsagePageActions actions,
                           QWidget* parent = nullptr);

    QLineEdit* labelField() const { return label_; }
    QLineEdit* folderField() const { return directory_; }
    SettingsButton* copyButton() const { return copy_; }
    SettingsButton* connectButton() const { return connect_; }
    bool copied() const { return copied_; }

    void chooseFolder();
    void copySignInCommand();
    void connectAccount();
    void cancelAdding();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void reject() override;

private:
    void suggestFolder();
    void refresh();
    AIUsageAccount accountFromFields() const;

    AIUsageService& service_;
    AIProvider provider_;
    AIUsagePageActions actions_;
    bool copied_ = false;
    // On screen since the sheet was last really hidden: coming back from
    // being minimised is the same presentation and keeps the fields.
    bool presented_ = false;
    QLineEdit* label_;
    QLineEdit* directory_;
    SettingsButton* copy_;
    SettingsButton* connect_;
    QWidget* progress_;
    QLabel* error_;
};

}  // namespace perchlight
