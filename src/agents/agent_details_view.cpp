/*
 * Builds the details panel and the button that opens it. The panel reads the agent once, in its
 * constructor, and stacks a label over a wrapping text box for each row inside a scroll area. The
 * button keeps its own copy of the agent; a click closes the popover it opened before and builds a
 * new panel from that copy, so an open popover does not follow later changes.
 */
#include "agents/agent_details_view.h"

#include <cmath>

#include <QLabel>
#include <QScrollArea>
#include <QTextEdit>
#include <QVBoxLayout>

#include "agents/agent_details.h"
#include "agents/agent_popover.h"
#include "cards/card_style.h"

namespace perchlight {

namespace {

QLabel* plainLabel(const std::string& text, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(parent);
    // Values come from programs in the terminal: never rich text.
    label->setTextFormat(Qt::PlainText);
    label->setText(QString::fromStdString(text));
    label->setFont(font);
    return label;
}

// A selectable value that wraps anywhere (paths have no spaces) and is as
// tall as its text, so nothing is ever cut.
class WrappedValue final : public QTextEdit {
public:
    WrappedValue(const std::string& text, const QFont& font, QWidget* parent) : QTextEdit(parent) {
        setFont(font);
        setPlainText(QString::fromStdString(text));
        setReadOnly(true);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        viewport()->setAutoFillBackground(false);
        // With a margin, the document's height would include it and the text would sit indented
        // from its label.
        document()->setDocumentMargin(0);
        fitHeight();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QTextEdit::resizeEvent(event);
        // A new width wraps the text differently, so the height is worked out again.
        fitHeight();
    }

private:
    void fitHeight() {
        // The document has to wrap at the viewport's width before its height means anything. A
        // fraction is rounded up, so 30.2 becomes 31 and the last line keeps its bottom pixels.
        document()->setTextWidth(viewport()->width());
        const int height = static_cast<int>(std::ceil(document()->size().height()));
        // Setting the height resizes the widget and comes back here through resizeEvent; the check
        // ends that round once the height fits.
        if (this->height() != height) setFixedHeight(height);
    }
};

}  // namespace

QStringList AgentDetailsView::valueTexts() const {
    QStringList texts;
    for (const QTextEdit* value : values_) texts.append(value->toPlainText());
    return texts;
}

AgentDetailsView::AgentDetailsView(const KestrixAgent& agent, QWidget* parent) : QWidget(parent) {
    // The popover window copies its size from this widget before it is shown, so the size has to
    // be set here.
    setFixedSize(preferredWidth, preferredHeight);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(16);
    layout->addWidget(plainLabel("Agent details", cardFont(16, QFont::DemiBold), this));

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The rows widget follows the viewport's width, so long values wrap instead of running past
    // the edge.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* rows = new QWidget;
    rows->setBackgroundRole(QPalette::Window);
    auto* stack = new QVBoxLayout(rows);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(16);
    for (const AgentDetailRow& row : agentDetailRows(agent)) {
        auto* pair = new QVBoxLayout;
        pair->setSpacing(5);
        QLabel* label = plainLabel(row.label, cardFont(10, QFont::DemiBold), rows);
        label->setForegroundRole(QPalette::PlaceholderText);
        auto* value = new WrappedValue(row.value, cardFont(12, QFont::Normal), rows);
        pair->addWidget(label);
        pair->addWidget(value);
        stack->addLayout(pair);
        values_.append(value);
    }
    stack->addStretch(1);
    scroll->setWidget(rows);
    layout->addWidget(scroll, 1);
}

AgentDetailsButton::AgentDetailsButton(const KestrixAgent& agent, QWidget* content, QWidget* parent)
    : QAbstractButton(parent), agent_(agent), content_(content) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content_);
    // The whole rectangle takes the click, the label's transparent parts too.
    content_->setAttribute(Qt::WA_TransparentForMouseEvents);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QString::fromUtf8(agentDetailsHelp));
    setAccessibleDescription(QString::fromUtf8(agentDetailsHint));
    connect(this, &QAbstractButton::clicked, this, [this] {
        // The QPointer turns null once the popover has deleted itself, so only a window that still
        // exists is closed.
        if (window_) window_->close();
        window_ = showAgentDetails(this, agent_, popoverWillShow);
    });
}

QSize AgentDetailsButton::sizeHint() const { return layout()->sizeHint(); }
QSize AgentDetailsButton::minimumSizeHint() const { return layout()->minimumSize(); }

void AgentDetailsButton::paintEvent(QPaintEvent*) {}  // the content draws itself

QWidget* showAgentDetails(QWidget* anchor, const KestrixAgent& agent, const std::function<void(QWidget*)>& willShow) {
    // The view starts without a parent; the popover's layout adopts it, so it is deleted with the
    // window.
    return showAgentPopover(anchor, new AgentDetailsView(agent), willShow);
}

}  // namespace perchlight
