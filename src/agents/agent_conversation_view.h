#pragma once

#include <functional>
#include <memory>

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace perchlight {

class AgentConversation;
class AgentDetailsButton;
class AgentsService;
class SettingsToggle;

// The conversation with one agent: its name and state over a Focus button,
// its recent output in a read-only, selectable monospaced area that follows
// new output or keeps the reading position, then a sentence sending the user
// to Kestrix or the reply editor (Ctrl+Return sends), and the notice or error
// of the last step. While shown it keeps the read fresh at the conversation's
// own interval. Owns the conversation.
class AgentConversationView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int preferredWidth = 430;
    static constexpr int preferredHeight = 540;

    AgentConversationView(std::unique_ptr<AgentConversation> conversation, AgentsService& service,
                          QWidget* parent = nullptr);
    ~AgentConversationView() override;

    AgentConversation& conversation() const { return *conversation_; }
    // Told before the header's details popover shows.
    std::function<void(QWidget* window)> popoverWillShow;

    // The parts that change, for tests.
    AgentDetailsButton* headerButton() const { return headerButton_; }
    QString headerText() const;
    QString stateText() const;
    QPushButton* focusButton() const { return focus_; }
    SettingsToggle* autoScrollSwitch() const { return autoScroll_; }
    QPlainTextEdit* output() const { return output_; }
    QLabel* incompleteLabel() const { return incomplete_; }
    QLabel* replyNoteLabel() const { return replyNote_; }
    QPlainTextEdit* editor() const { return editor_; }
    QPushButton* sendButton() const { return send_; }
    QProgressBar* busyIndicator() const { return busy_; }
    QString statusText() const;
    bool refreshLoopRunning() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void conversationChanged();
    void serviceChanged();
    void showOutput(const QString& text);
    bool hasReplyText() const;
    bool follows() const;

    std::unique_ptr<AgentConversation> conversation_;
    AgentsService& service_;
    QLabel* name_;
    QString fullName_;  // the agent's whole name; the label may elide it
    QLabel* state_;
    AgentDetailsButton* headerButton_;
    QPushButton* focus_;
    SettingsToggle* autoScroll_;
    QPlainTextEdit* output_;
    QLabel* incomplete_;
    QLabel* replyNote_;
    QWidget* reply_;
    QPlainTextEdit* editor_;
    QPushButton* send_;
    QProgressBar* busy_;
    QLabel* error_ = nullptr;  // set with its line
    QWidget* errorLine_;
    QLabel* notice_;
    QTimer* refreshLoop_;
};

}  // namespace perchlight
