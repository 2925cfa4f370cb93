#pragma once

#include <functional>
#include <memory>

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace perchlight {

class AgentConversation;
class AgentDetailsButton;

// The conversation with one agent: its recent output in a read-only,
// selectable monospaced area, the notice or error of the last step, a reply
// editor (Ctrl+Return sends) and Send and Focus. While shown it keeps the
// read fresh at the conversation's own interval. Owns the conversation.
class AgentConversationView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int preferredWidth = 430;
    static constexpr int preferredHeight = 540;

    AgentConversationView(std::unique_ptr<AgentConversation> conversation, bool followsOutput,
                          QWidget* parent = nullptr);
    ~AgentConversationView() override;

    AgentConversation& conversation() const { return *conversation_; }
    // Told before the header's details popover shows.
    std::function<void(QWidget* window)> popoverWillShow;
    AgentDetailsButton* headerButton() const { return headerButton_; }
    QString headerText() const;
    QPlainTextEdit* output() const { return output_; }
    QPlainTextEdit* editor() const { return editor_; }
    QPushButton* sendButton() const { return send_; }
    QString statusText() const;
    bool refreshLoopRunning() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void conversationChanged();
    void showOutput(const QString& text);
    bool hasReplyText() const;

    std::unique_ptr<AgentConversation> conversation_;
    bool followsOutput_;
    QLabel* header_;
    AgentDetailsButton* headerButton_;
    QPlainTextEdit* output_;
    QLabel* status_;
    QPlainTextEdit* editor_;
    QPushButton* send_;
    QPushButton* focus_;
    QTimer* refreshLoop_;
};

}  // namespace perchlight
