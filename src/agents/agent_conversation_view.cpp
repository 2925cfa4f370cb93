#include "agents/agent_conversation_view.h"

#include <algorithm>

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "agents/agent_conversation.h"
#include "agents/agent_details_view.h"
#include "agents/agents_card_texts.h"
#include "agents/kestrix_text.h"

namespace perchlight {

namespace {

QString qt(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

AgentConversationView::AgentConversationView(std::unique_ptr<AgentConversation> conversation, bool followsOutput,
                                             QWidget* parent)
    : QWidget(parent),
      conversation_(std::move(conversation)),
      followsOutput_(followsOutput),
      header_(new QLabel),
      output_(new QPlainTextEdit(this)),
      status_(new QLabel(this)),
      editor_(new QPlainTextEdit(this)),
      send_(new QPushButton(QStringLiteral("Send"), this)),
      focus_(new QPushButton(QStringLiteral("Focus"), this)),
      refreshLoop_(new QTimer(this)) {
    resize(preferredWidth, preferredHeight);
    auto* layout = new QVBoxLayout(this);
    header_->setTextFormat(Qt::PlainText);
    header_->setWordWrap(true);
    headerButton_ = new AgentDetailsButton(conversation_->agent(), header_, this);
    headerButton_->popoverWillShow = [this](QWidget* window) {
        if (popoverWillShow) popoverWillShow(window);
    };
    output_->setReadOnly(true);
    output_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    output_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    output_->setLineWrapMode(QPlainTextEdit::NoWrap);
    status_->setWordWrap(true);
    editor_->setPlaceholderText(QStringLiteral("Reply"));
    editor_->setMaximumHeight(90);
    editor_->installEventFilter(this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(focus_);
    buttons->addStretch(1);
    buttons->addWidget(send_);
    layout->addWidget(headerButton_);
    layout->addWidget(output_, 1);
    layout->addWidget(status_);
    layout->addWidget(editor_);
    layout->addLayout(buttons);

    connect(editor_, &QPlainTextEdit::textChanged, this, [this] {
        conversation_->setDraft(editor_->toPlainText().toStdString());
        send_->setEnabled(conversation_->canReply() && hasReplyText());
    });
    connect(send_, &QPushButton::clicked, this, [this] {
        if (conversation_->canReply() && hasReplyText()) conversation_->send();
    });
    connect(focus_, &QPushButton::clicked, this, [this] { conversation_->focus(); });
    connect(conversation_.get(), &AgentConversation::changed, this, &AgentConversationView::conversationChanged);
    refreshLoop_->setInterval(static_cast<int>(conversation_->refreshInterval() * 1000));
    connect(refreshLoop_, &QTimer::timeout, this, [this] { conversation_->refresh(true); });
    conversationChanged();
}

AgentConversationView::~AgentConversationView() = default;

bool AgentConversationView::hasReplyText() const {
    return editor_->toPlainText().trimmed().size() > 0;
}

QString AgentConversationView::statusText() const { return status_->text(); }
bool AgentConversationView::refreshLoopRunning() const { return refreshLoop_->isActive(); }

void AgentConversationView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    conversation_->refresh(true);
    refreshLoop_->start();
    editor_->setFocus();
}

void AgentConversationView::hideEvent(QHideEvent* event) {
    refreshLoop_->stop();
    QWidget::hideEvent(event);
}

bool AgentConversationView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == editor_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && (key->modifiers() & Qt::ControlModifier)) {
            if (conversation_->canReply() && hasReplyText()) conversation_->send();
            return true;  // never a line break, sent or not
        }
    }
    return QWidget::eventFilter(watched, event);
}

void AgentConversationView::showOutput(const QString& text) {
    if (output_->toPlainText() == text) return;
    QScrollBar* bar = output_->verticalScrollBar();
    const int kept = bar->value();
    output_->setPlainText(text);
    // Replacing the text jumps to the top: follow the end, or keep the place.
    bar->setValue(followsOutput_ ? bar->maximum() : std::min(kept, bar->maximum()));
}

QString AgentConversationView::headerText() const { return header_->text(); }

void AgentConversationView::conversationChanged() {
    const auto& observation = conversation_->observation();
    // The observed agent is the fresher one; its details are those shown.
    const KestrixAgent& agent = observation ? observation->agent : conversation_->agent();
    header_->setText(qt(AgentsCardTexts::shown(agent.displayName()) + " \u00B7 " +
                        AgentsCardTexts::shown(agent.machineName)));
    headerButton_->setAgent(agent);
    if (observation) showOutput(qt(KestrixText::clean(observation->output.text)));
    // Both set: the error alone.
    if (conversation_->error())
        status_->setText(qt(AgentsCardTexts::shown(*conversation_->error())));
    else if (conversation_->notice())
        status_->setText(qt(*conversation_->notice()));
    else
        status_->clear();
    const QString draft = qt(conversation_->draft());
    if (editor_->toPlainText() != draft) editor_->setPlainText(draft);
    send_->setEnabled(conversation_->canReply() && hasReplyText());
    focus_->setEnabled(conversation_->valid() && !conversation_->isBusy());
}

}  // namespace perchlight
