/*
 * Shows one agent's conversation and turns typing, clicks and a timer into calls on it. The way
 * back is a single path: the conversation's changed() runs conversationChanged(), which refills
 * the widgets from its current state, so handlers need not update the display piece by piece. The
 * auto-scroll choice lives in the service and reaches the toggle through serviceChanged(). The
 * timer that repeats reads runs from show to hide.
 */
#include "agents/agent_conversation_view.h"
#include "platform/qt_text.h"

#include <algorithm>

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "agents/agent_conversation.h"
#include "agents/agent_conversation_texts.h"
#include "agents/agent_details_view.h"
#include "agents/agents_card_texts.h"
#include "agents/agents_service.h"
#include "agents/kestrix_text.h"
#include "cards/card_style.h"
#include "cards/literal_text.h"
#include "settings/settings_kit.h"

namespace perchlight {

namespace {

QLabel* textLabel(double pointSize, QFont::Weight weight, bool secondary, QWidget* parent = nullptr) {
    auto* label = new QLabel(parent);
    // Everything shown here may come from the terminal: never rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(cardFont(pointSize, weight));
    if (secondary) label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

constexpr int nameWidth = 250;  // what the header leaves beside the Focus button

}  // namespace

// Members are initialised in the order the class declares them, not the order listed here: reply_
// has to come before editor_ and send_, which take it as their parent.
AgentConversationView::AgentConversationView(std::unique_ptr<AgentConversation> conversation, AgentsService& service,
                                             QWidget* parent)
    : QWidget(parent),
      conversation_(std::move(conversation)),
      service_(service),
      name_(textLabel(18, QFont::DemiBold, false)),
      state_(textLabel(11, QFont::Normal, true)),
      focus_(new QPushButton(this)),
      autoScroll_(new SettingsToggle(this)),
      output_(new QPlainTextEdit(this)),
      incomplete_(textLabel(11, QFont::Normal, true, this)),
      replyNote_(textLabel(11, QFont::Normal, true, this)),
      reply_(new QWidget(this)),
      editor_(new QPlainTextEdit(reply_)),
      send_(new QPushButton(QStringLiteral("Send"), reply_)),
      busy_(new QProgressBar(this)),
      errorLine_(settingsSymbolLine(SettingsColor::secondaryText, error_)),
      notice_(textLabel(11, QFont::Normal, true, this)),
      refreshLoop_(new QTimer(this)) {
    resize(preferredWidth, preferredHeight);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);

    // Header: the name and state open the details; Focus brings the pane forward.
    auto* labels = new QWidget;
    auto* labelStack = new QVBoxLayout(labels);
    labelStack->setContentsMargins(0, 0, 0, 0);
    labelStack->setSpacing(4);
    labelStack->addWidget(name_);
    labelStack->addWidget(state_);
    headerButton_ = new AgentDetailsButton(conversation_->agent(), labels, this);
    headerButton_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Looks up the view's own popoverWillShow when the popover opens, so it can be set after
    // construction or left empty.
    headerButton_->popoverWillShow = [this](QWidget* window) {
        if (popoverWillShow) popoverWillShow(window);
    };
    auto* header = new QHBoxLayout;
    header->addWidget(headerButton_, 1);
    header->addWidget(focus_);
    layout->addLayout(header);

    auto* outputHeader = new QHBoxLayout;
    QLabel* recent = textLabel(11, QFont::DemiBold, false);
    recent->setText(QStringLiteral("Recent output"));
    outputHeader->addWidget(recent);
    outputHeader->addStretch(1);
    QLabel* autoScrollLabel = textLabel(11, QFont::Normal, false);
    autoScrollLabel->setText(QStringLiteral("Auto-scroll"));
    outputHeader->addWidget(autoScrollLabel);
    outputHeader->addWidget(autoScroll_);
    autoScroll_->setAccessibleName(QStringLiteral("Auto-scroll"));
    autoScroll_->setToolTip(QString::fromUtf8(AgentConversationTexts::autoScrollHelp));
    layout->addLayout(outputHeader);

    output_->setReadOnly(true);
    output_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    output_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Wrapped at the width it has, a long line or word included.
    output_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    output_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    output_->setMinimumHeight(150);
    // The filter catches resizes here, and Ctrl+Return in the editor below.
    output_->installEventFilter(this);
    layout->addWidget(output_, 1);
    incomplete_->setText(QString::fromUtf8(AgentConversationTexts::incompleteOutput));
    layout->addWidget(incomplete_);

    replyNote_->setWordWrap(true);
    layout->addWidget(replyNote_);
    auto* replyStack = new QVBoxLayout(reply_);
    replyStack->setContentsMargins(0, 0, 0, 0);
    replyStack->setSpacing(12);
    QLabel* replyTitle = textLabel(11, QFont::DemiBold, false);
    replyTitle->setText(QStringLiteral("Reply"));
    replyStack->addWidget(replyTitle);
    editor_->setFixedHeight(70);
    editor_->setAccessibleName(qt("Reply to " + AgentsCardTexts::shown(conversation_->agent().displayName())));
    editor_->installEventFilter(this);
    replyStack->addWidget(editor_);
    auto* sendRow = new QHBoxLayout;
    sendRow->addStretch(1);
    sendRow->addWidget(send_);
    replyStack->addLayout(sendRow);
    layout->addWidget(reply_);

    busy_->setRange(0, 0);  // indeterminate
    busy_->setTextVisible(false);
    busy_->setMaximumHeight(6);
    layout->addWidget(busy_);
    error_->setTextFormat(Qt::PlainText);
    layout->addWidget(errorLine_);
    notice_->setWordWrap(true);
    layout->addWidget(notice_);

    connect(editor_, &QPlainTextEdit::textChanged, this, [this] {
        conversation_->setDraft(editor_->toPlainText().toStdString());
        // Needed besides conversationChanged(), because setDraft() emits nothing when the text
        // already equals the draft.
        send_->setEnabled(conversation_->canReply() && hasReplyText());
    });
    connect(send_, &QPushButton::clicked, this, [this] {
        // send() does not check for a blank draft, so its callers here must; Ctrl+Return makes the
        // same test.
        if (conversation_->canReply() && hasReplyText()) conversation_->send();
    });
    connect(focus_, &QPushButton::clicked, this, [this] { conversation_->focus(); });
    connect(autoScroll_, &QAbstractButton::toggled, this, [this](bool on) {
        if (service_.autoScrollOutput() != on) service_.setAutoScrollOutput(on);
    });
    connect(&service_, &AgentsService::changed, this, &AgentConversationView::serviceChanged);
    connect(conversation_.get(), &AgentConversation::changed, this, &AgentConversationView::conversationChanged);
    // Seconds to milliseconds: 2 becomes 2000 for a local agent, 10 becomes 10000 for a remote
    // one.
    refreshLoop_->setInterval(static_cast<int>(conversation_->refreshInterval() * 1000));
    connect(refreshLoop_, &QTimer::timeout, this, [this] { conversation_->refresh(true); });
    // Both run once by hand, as no signal has announced the starting state.
    serviceChanged();
    conversationChanged();
}

// Defined where AgentConversation is a complete type, which the unique_ptr needs to delete it.
AgentConversationView::~AgentConversationView() = default;

// Spaces and line breaks alone count as no reply; the draft itself is sent untrimmed.
bool AgentConversationView::hasReplyText() const { return editor_->toPlainText().trimmed().size() > 0; }
bool AgentConversationView::follows() const { return service_.autoScrollOutput(); }

// The label may hold a shortened name, so the full one is kept apart.
QString AgentConversationView::headerText() const { return fullName_; }
QString AgentConversationView::stateText() const { return state_->text(); }
QString AgentConversationView::statusText() const {
    // isHidden() reports what was set on the line itself, so the answer holds even while the
    // window is not on screen.
    if (!errorLine_->isHidden()) return error_->text();
    return notice_->isHidden() ? QString() : notice_->text();
}
bool AgentConversationView::refreshLoopRunning() const { return refreshLoop_->isActive(); }

void AgentConversationView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The timer first fires a whole interval after it starts, so the first read is asked for here.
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
        // Key_Enter is the keypad's key. Other modifiers may be held too: Ctrl+Shift+Return also
        // sends.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && (key->modifiers() & Qt::ControlModifier)) {
            if (conversation_->canReply() && hasReplyText()) conversation_->send();
            return true;  // never a line break, sent or not
        }
    }
    // Following: the end stays in view when the area changes size too.
    if (watched == output_ && event->type() == QEvent::Resize && follows()) {
        QScrollBar* bar = output_->verticalScrollBar();
        // The filter runs before the editor handles its resize, so the scroll range is still the
        // old one; the zero timer waits for the event loop. With output_ as context, the call is
        // dropped if the editor is gone.
        QTimer::singleShot(0, output_, [bar] { bar->setValue(bar->maximum()); });
    }
    return QWidget::eventFilter(watched, event);
}

void AgentConversationView::showOutput(const QString& text) {
    // Repeated reads often bring the same text; replacing it would lose the user's selection.
    if (output_->toPlainText() == text) return;
    QScrollBar* bar = output_->verticalScrollBar();
    // Taken before setPlainText() resets the bar. When not following, a kept position of 120 stays
    // 120 if the new maximum is 200 and becomes 80 if it is 80.
    const int kept = bar->value();
    output_->setPlainText(text);
    // Replacing the text jumps to the top: follow the end, or keep the place.
    bar->setValue(follows() ? bar->maximum() : std::min(kept, bar->maximum()));
}

void AgentConversationView::serviceChanged() {
    if (autoScroll_->isChecked() == follows()) return;
    // This fires toggled, whose handler finds the service already at this value and writes nothing
    // back.
    autoScroll_->setChecked(follows());
    if (follows()) output_->verticalScrollBar()->setValue(output_->verticalScrollBar()->maximum());
}

void AgentConversationView::conversationChanged() {
    const auto& observation = conversation_->observation();
    // The observed agent is the fresher one; the header, Focus and the reply
    // area follow it.
    const KestrixAgent& agent = observation ? observation->agent : conversation_->agent();
    const QString name = qt(AgentsCardTexts::shown(agent.displayName()));
    fullName_ = name;
    setLiteralToolTip(name_, name);
    // Shortened in the middle, so both ends of a long name stay readable; the tooltip has it
    // whole.
    name_->setText(name_->fontMetrics().elidedText(name, Qt::ElideMiddle, nameWidth));
    state_->setText(qt(AgentConversationTexts::stateLine(observation)));
    headerButton_->setAgent(agent);
    focus_->setText(qt(AgentConversationTexts::focusTitle(agent.state)));
    // Unlike a reply, focusing needs no observation, so the button works while the state reads
    // "Unavailable".
    focus_->setEnabled(conversation_->valid() && !conversation_->isBusy());

    // The placeholder also returns whenever the observation is dropped, as after a sent reply or a
    // failed read, and stays until the next accepted one.
    showOutput(qt(KestrixText::clean(observation ? observation->output.text
                                                 : std::string(AgentConversationTexts::refreshingOutput))));
    incomplete_->setVisible(observation && observation->output.truncated);

    const auto area = AgentConversationTexts::replyArea(agent, conversation_->canReply());
    replyNote_->setText(qt(AgentConversationTexts::replyAreaNote(area)));
    replyNote_->setVisible(!replyNote_->text().isEmpty());
    // canReply() is false during a send and until the next accepted read, so the editor is hidden
    // then; the draft lives on in the conversation.
    reply_->setVisible(area == AgentConversationTexts::ReplyArea::editor);
    const QString draft = qt(conversation_->draft());
    // Written only when different: setPlainText() moves the cursor to the start and clears the
    // undo history, which would disrupt every keystroke.
    if (editor_->toPlainText() != draft) editor_->setPlainText(draft);
    editor_->setEnabled(conversation_->valid() && !conversation_->isBusy());
    send_->setEnabled(conversation_->canReply() && hasReplyText());
    busy_->setVisible(conversation_->isBusy());

    // Both set: the error alone.
    const auto& error = conversation_->error();
    errorLine_->setVisible(error.has_value());
    error_->setText(error ? qt(AgentsCardTexts::shown(*error)) : QString());
    // The notice is hidden, not lost. If a reply succeeds and the read after it fails, the error
    // shows alone; the next accepted read clears that error and the sent notice appears again.
    notice_->setVisible(!error && conversation_->notice());
    notice_->setText(!error && conversation_->notice() ? qt(*conversation_->notice()) : QString());
}

}  // namespace perchlight
