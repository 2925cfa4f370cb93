#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "agents/kestrix_records.h"
#include "settings/keyed_rows.h"

class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace perchlight {

class AgentsService;
class SettingsButton;
class SettingsPicker;
class SettingsToggle;

// The Agents page of the settings window: following new output, the Kestrix
// connection (state, version, session, rediscovery and reconnection, a typed
// socket path, the service's own error texts), the agents found with "Show"
// and "View…", and what the gestures and replies can do. Everything it shows
// comes from the service; the page keeps only the typed path and the open
// conversation.
class AgentsSettingsView final : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        // Shows the Agents card in the corner, with the app badge.
        std::function<void()> showCard;
        std::function<void(const std::string& url)> openURL;
        std::string home;  // for "~/" in a typed path; empty: the user's home folder
    };

    AgentsSettingsView(AgentsService& service, Actions actions, QWidget* parent = nullptr);
    ~AgentsSettingsView() override;

    // Draws the service's state again.
    void refresh();
    // "Connect": the typed path, trimmed and with "~" expanded, when it is absolute.
    void connectTypedPath();
    // "View…" on an agent: selects it and opens its conversation beside the page.
    void viewConversation(const KestrixAgent& agent);
    void closeConversation();

    // The parts that change, for tests.
    QLabel* connectionLabel() const { return connection_; }
    QLabel* versionLabel() const { return version_; }
    SettingsPicker* sessionPicker() const { return sessions_; }
    SettingsButton* reconnectButton() const { return reconnect_; }
    SettingsButton* findSessionsButton() const { return findSessions_; }
    QLineEdit* socketField() const { return socketField_; }
    SettingsButton* connectButton() const { return connect_; }
    SettingsToggle* autoScrollSwitch() const { return autoScroll_; }
    QWidget* agentList() const { return list_; }
    QStringList errorTexts() const;
    QString listSubtitle() const;
    // Per agent row: its title and subtitle, and its buttons.
    QStringList rowTexts() const;
    SettingsButton* showButton(std::size_t row) const;
    SettingsButton* viewButton(std::size_t row) const;
    QWidget* conversationWindow() const { return conversationWindow_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    class AgentRow;

    QWidget* makeConnectionCard();
    AgentRow* makeAgentRow();
    void syncSessions();
    void syncAgents();

    AgentsService& service_;
    Actions actions_;
    SettingsToggle* autoScroll_ = nullptr;
    QLabel* connection_ = nullptr;
    QLabel* version_ = nullptr;
    SettingsPicker* sessions_ = nullptr;
    SettingsButton* findSessions_ = nullptr;
    SettingsButton* reconnect_ = nullptr;
    QToolButton* customSocket_ = nullptr;
    QWidget* customSocketRow_ = nullptr;
    QLineEdit* socketField_ = nullptr;
    SettingsButton* connect_ = nullptr;
    QWidget* errorLine_ = nullptr;
    QLabel* error_ = nullptr;
    QWidget* remoteErrorLine_ = nullptr;
    QLabel* remoteError_ = nullptr;
    QWidget* list_ = nullptr;
    QLabel* listSubtitle_ = nullptr;
    // One card per agent, kept by the agent's id while it is listed.
    std::unique_ptr<KeyedRows<std::string, AgentRow>> rows_;
    QPointer<QWidget> conversationWindow_;
    // On screen since the page was last really hidden: a window restored
    // from the taskbar is the same presentation, and keeps the typed path.
    bool presented_ = false;
};

}  // namespace perchlight
