/*
 * Builds the Agents page once, in the constructor, and from then on redraws it from AgentsService.
 * Controls call the service, its changed signal runs refresh, and refresh copies the state back
 * into the existing widgets. Agent cards are matched by id and reused between redraws, and their
 * buttons read the agent stored in the card at the moment of the click. Coming on screen puts the
 * current endpoint in the path field and starts a discovery, once per presentation. At most one
 * conversation window is tracked; it is closed when the service's context changes, before another
 * one opens and when the page is destroyed.
 */
#include "agents/agents_settings_view.h"
#include "platform/qt_text.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "agents/agent_conversation.h"
#include "agents/agent_conversation_view.h"
#include "agents/agent_details_view.h"
#include "agents/agent_popover.h"
#include "agents/agents_card_texts.h"
#include "agents/agents_page_texts.h"
#include "agents/agents_service.h"
#include "agents/kestrix_endpoint.h"
#include "cards/card_style.h"
#include "settings/settings_controls.h"
#include "settings/settings_kit.h"

namespace perchlight {

namespace {

// The service's own words beside the symbol; hidden while there are none.
void showLine(QWidget* line, QLabel* label, const std::optional<std::string>& text) {
    // Visibility follows whether there is a value, not whether it has characters: an empty string
    // still shows the line with its symbol. Clearing the label for no value keeps an old message
    // from staying behind in the hidden line.
    line->setVisible(text.has_value());
    label->setText(text ? qt(AgentsCardTexts::shown(*text)) : QString());
}

SettingsButton* smallButton(const QString& title) {
    auto* button = new SettingsButton(title);
    button->setCompact(true);
    return button;
}

}  // namespace

// One agent's card: its name and project, machine and state (opening its
// details), "Show" and "View…". It follows the agent as the service reports it.
class AgentsSettingsView::AgentRow final : public SettingsCard {
public:
    // The card is built around a default agent and has no text yet, so setAgent has to follow;
    // syncAgents does that for each new card in the same pass.
    AgentRow() {
        stack()->setContentsMargins(12, 12, 12, 12);
        auto* row = new QHBoxLayout;
        // The card's own stack has no spacing; the buttons need theirs.
        row->setSpacing(8);
        stack()->addLayout(row);
        auto* labels = new QWidget;
        auto* texts = new QVBoxLayout(labels);
        texts->setContentsMargins(0, 0, 0, 0);
        texts->setSpacing(4);
        title_ = settingsLabel({}, 12, QFont::Medium);
        subtitle_ = settingsNote({}, 11);
        // Names and projects come from outside the app. As plain text, a name containing something
        // like "<b>" is shown literally instead of being taken for markup.
        for (QLabel* label : {title_, subtitle_}) {
            label->setTextFormat(Qt::PlainText);
            label->setWordWrap(false);
            texts->addWidget(label);
        }
        // An explicit minimum takes the place of the label's own size hint, so a long title can
        // become narrower than its text instead of forcing the card wider.
        title_->setMinimumWidth(1);
        details_ = new AgentDetailsButton(agent_, labels);
        details_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // The details button alone has a stretch factor, so it takes the spare width and the two
        // small buttons keep their natural size at the end of the row.
        row->addWidget(details_, 1);
        show_ = smallButton(QStringLiteral("Show"));
        view_ = smallButton(QStringLiteral("View\u2026"));
        row->addWidget(show_);
        row->addWidget(view_);
    }

    void setAgent(const KestrixAgent& agent) {
        // The stored copy has to be the latest one, because the "Show" and "View…" handlers read
        // it through agent() when clicked and not when the card was made.
        agent_ = agent;
        details_->setAgent(agent);
        const QString title = qt(AgentsPageTexts::rowTitle(agent));
        const QString subtitle = qt(AgentsPageTexts::rowSubtitle(agent));
        // The whole strings travel with the labels as a property. rowTexts recognises the labels
        // by it and reports the full title even where the visible one is shortened.
        title_->setProperty("fullText", title);
        subtitle_->setProperty("fullText", subtitle);
        // One line, shortened in the middle to the room the row leaves.
        const QString shortened = title_->fontMetrics().elidedText(title, Qt::ElideMiddle, 320);
        // The comparison is with the shortened form, because that is what the label holds; a title
        // wider than 320 pixels would differ from its full text on every update.
        if (title_->text() != shortened) title_->setText(shortened);
        if (subtitle_->text() != subtitle) subtitle_->setText(subtitle);
    }
    const KestrixAgent& agent() const { return agent_; }
    SettingsButton* showButton() const { return show_; }
    SettingsButton* viewButton() const { return view_; }

private:
    KestrixAgent agent_;
    QLabel* title_;
    QLabel* subtitle_;
    AgentDetailsButton* details_;
    SettingsButton* show_;
    SettingsButton* view_;
};

AgentsSettingsView::AgentsSettingsView(AgentsService& service, Actions actions, QWidget* parent)
    : QWidget(parent), service_(service), actions_(std::move(actions)) {
    // An empty home is filled in here once, so connectTypedPath can hand actions_.home on without
    // looking for a default itself.
    if (actions_.home.empty()) actions_.home = userHomeFolder();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new SettingsPage;
    outer->addWidget(page);
    page->add(settingsPageTitle(QStringLiteral("Agents")));

    // The window puts the card's enable switch here, under the title.
    auto* scrolling = new SettingsCard;
    autoScroll_ = new SettingsToggle;
    autoScroll_->setAccessibleName(QStringLiteral("Auto-scroll output"));
    scrolling->addRow(new SettingsRow(QStringLiteral("Auto-scroll output"), {}, autoScroll_), false);
    // The signal also fires when refresh moves the switch to match the service. The values are
    // equal by then, so nothing is written back and the two cannot set each other off in a loop.
    connect(autoScroll_, &QAbstractButton::toggled, this, [this](bool on) {
        if (service_.autoScrollOutput() != on) service_.setAutoScrollOutput(on);
    });
    page->add(scrolling);
    page->add(makeConnectionCard());

    list_ = new QWidget;
    auto* list = new QVBoxLayout(list_);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(12);
    QWidget* header = settingsSectionHeader(QStringLiteral("Agents"), QStringLiteral(" "));
    // The label is found by its object name, and syncAgents writes to it without a null check, so
    // the header must keep offering a label with exactly this name.
    listSubtitle_ = header->findChild<QLabel*>(QStringLiteral("sectionSubtitle"));
    list->addWidget(header);
    rows_ = std::make_unique<KeyedRows<std::string, AgentRow>>(list, 1);
    page->add(list_);

    page->add(
        settingsNote(QStringLiteral("Two fingers: left/right switches agents; up/down scrolls recent output."), 11));
    page->add(settingsNote(QStringLiteral("Replies use an empty, ready Codex or Claude input prompt. Review approvals "
                                          "and other questions in Kestrix."),
                           11));
    page->add(
        settingsNote(QStringLiteral("Includes this computer and enabled machines saved in Kestrix. Connect remote "
                                    "machines in Kestrix to include their agents here. Output stays in memory. "
                                    "Disabling Agents disconnects it."),
                     10));
    page->addStretch();

    connect(&service_, &AgentsService::changed, this, &AgentsSettingsView::refresh);
    // The open conversation belongs to the old connection.
    connect(&service_, &AgentsService::contextChanged, this, &AgentsSettingsView::closeConversation);
    // The first drawing has to wait until the card, the list and the rows exist, because refresh
    // uses all their pointers without checking them.
    refresh();
}

AgentsSettingsView::~AgentsSettingsView() { closeConversation(); }

QWidget* AgentsSettingsView::makeConnectionCard() {
    SettingsCard* card = settingsPaddedCard(18, 12);
    QVBoxLayout* stack = card->stack();

    auto* header = new QHBoxLayout;
    header->addWidget(settingsLabel(QStringLiteral("Kestrix"), 16, QFont::DemiBold));
    header->addStretch(1);
    connection_ = settingsNote({}, 11);
    header->addWidget(connection_);
    stack->addLayout(header);
    version_ = settingsNote({}, 11);
    version_->setTextFormat(Qt::PlainText);
    stack->addWidget(version_);

    auto* sessionRow = new QHBoxLayout;
    sessionRow->addWidget(settingsLabel(QStringLiteral("Session"), 12));
    sessions_ = new SettingsPicker;
    sessions_->setAccessibleName(QStringLiteral("Session"));
    sessionRow->addWidget(sessions_, 1);
    stack->addLayout(sessionRow);
    // The chosen value is an index into the service's session list, which may have become shorter
    // since the picker was filled. With three sessions 0 to 2 are accepted, while -1 and 3 are
    // ignored.
    connect(sessions_, &SettingsPicker::valueChosen, this, [this](long long index) {
        if (index < 0 || static_cast<std::size_t>(index) >= service_.sessions().size()) return;
        // This is a copy because the path is used again after setEndpoint, a call that could
        // replace the list it was read from.
        const std::string path = service_.sessions()[static_cast<std::size_t>(index)].path;
        service_.setEndpoint(path);
        socketField_->setText(qt(path));
    });

    auto* controls = new QHBoxLayout;
    findSessions_ = smallButton(QStringLiteral("Find sessions"));
    reconnect_ = smallButton(QStringLiteral("Reconnect"));
    connect(findSessions_, &QPushButton::clicked, this, [this] { service_.discover(); });
    // This is the service's refresh, not the page's own, which merely redraws and runs when the
    // service reports a change.
    connect(reconnect_, &QPushButton::clicked, this, [this] { service_.refresh(); });
    controls->addWidget(findSessions_);
    controls->addWidget(reconnect_);
    controls->addStretch(1);
    auto* install = new SettingsLink(QStringLiteral("Install Kestrix"), 11, [this] {
        // The callback is optional; without one the link does nothing.
        if (actions_.openURL) actions_.openURL(AgentsPageTexts::installURL);
    });
    controls->addWidget(install);
    stack->addLayout(controls);

    // "Custom socket", folded at first.
    customSocket_ = new QToolButton;
    customSocket_->setText(QStringLiteral("Custom socket"));
    customSocket_->setCheckable(true);
    customSocket_->setArrowType(Qt::RightArrow);
    customSocket_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    customSocket_->setAutoRaise(true);
    customSocket_->setFont(cardFont(11, QFont::Normal));
    stack->addWidget(customSocket_, 0, Qt::AlignLeft);
    customSocketRow_ = new QWidget;
    auto* socketRow = new QHBoxLayout(customSocketRow_);
    socketRow->setContentsMargins(0, 8, 0, 0);
    socketField_ = new QLineEdit;
    socketField_->setPlaceholderText(QStringLiteral("Socket path"));
    socketField_->setFont(cardFont(11, QFont::Normal, CardFontDesign::monospaced));
    connect_ = smallButton(QStringLiteral("Connect"));
    socketRow->addWidget(socketField_, 1);
    socketRow->addWidget(connect_);
    customSocketRow_->setVisible(false);
    stack->addWidget(customSocketRow_);
    // Folding only hides the row, so a half-typed path is still there when it is opened again.
    connect(customSocket_, &QToolButton::toggled, this, [this](bool open) {
        customSocket_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        customSocketRow_->setVisible(open);
    });
    // This runs for text set by code as well, so filling the field from the session picker or from
    // showEvent also updates the button.
    connect(socketField_, &QLineEdit::textChanged, this,
            [this](const QString& text) { connect_->setEnabled(AgentsPageTexts::canConnect(text.toStdString())); });
    connect(connect_, &QPushButton::clicked, this, &AgentsSettingsView::connectTypedPath);
    // A field that is empty and stays empty sends no textChanged, so the starting state has to be
    // set by hand.
    connect_->setEnabled(false);

    // The loop walks over the addresses of the members, so both error lines are built the same
    // way: settingsSymbolLine fills in the label through its second argument, and the returned
    // line goes into the matching member.
    for (auto [line, label] : {std::pair{&errorLine_, &error_}, std::pair{&remoteErrorLine_, &remoteError_}}) {
        *line = settingsSymbolLine(SettingsColor::secondaryText, *label);
        (*label)->setTextFormat(Qt::PlainText);
        stack->addWidget(*line);
    }
    return card;
}

void AgentsSettingsView::showEvent(QShowEvent* event) {
    // Once each time the page comes on screen, not again when its window
    // comes back from being minimised: a path being typed stays.
    if (!presented_) {
        presented_ = true;
        // Whatever was typed during an earlier presentation gives way to the endpoint actually in
        // use. Its textChanged signal also sets the state of "Connect".
        socketField_->setText(qt(service_.endpoint()));
        service_.discover();
    }
    QWidget::showEvent(event);
}

// Minimising sends a spontaneous hide, so presented_ stays true and the restored page keeps its
// text. Switching to another page sends a hide that is not spontaneous, so the next showEvent
// fills the field and discovers again.
void AgentsSettingsView::hideEvent(QHideEvent* event) {
    // Spontaneous: the window system minimised the window; the page is still presented.
    if (!event->spontaneous()) presented_ = false;
    QWidget::hideEvent(event);
}

void AgentsSettingsView::connectTypedPath() {
    // The button is disabled for such text, but this method is public and can be called without
    // it, so the condition is tested again.
    if (!AgentsPageTexts::canConnect(socketField_->text().toStdString())) return;
    // When no usable path comes back, the service is not called and the present endpoint stays as
    // it was.
    if (const auto path = AgentsPageTexts::socketPathToConnect(socketField_->text().toStdString(), actions_.home))
        service_.setEndpoint(*path);
}

void AgentsSettingsView::refresh() {
    if (autoScroll_->isChecked() != service_.autoScrollOutput()) autoScroll_->setChecked(service_.autoScrollOutput());
    connection_->setText(service_.isConnected() ? QStringLiteral("Connected") : QStringLiteral("Not connected"));
    version_->setVisible(service_.serverVersion().has_value());
    version_->setText(service_.serverVersion() ? qt("Version " + AgentsCardTexts::shown(*service_.serverVersion()))
                                               : QString());
    syncSessions();
    reconnect_->setText(service_.isLoading() ? QStringLiteral("Connecting\u2026") : QStringLiteral("Reconnect"));
    // The button rests while an attempt is running, so a second one cannot be started from here,
    // and also while the service is switched off.
    reconnect_->setEnabled(service_.enabled() && !service_.isLoading());
    showLine(errorLine_, error_, service_.error());
    showLine(remoteErrorLine_, remoteError_, service_.remoteError());
    syncAgents();
}

// The entries are rebuilt only when their number or a name differs, which leaves the picker alone
// during ordinary updates. Paths need no comparison: an entry stores just its index, and the path
// is looked up in the service when it is chosen.
void AgentsSettingsView::syncSessions() {
    const auto& sessions = service_.sessions();
    bool same = sessions_->count() == static_cast<int>(sessions.size());
    for (std::size_t i = 0; same && i < sessions.size(); ++i)
        same = sessions_->itemText(static_cast<int>(i)) == qt(sessions[i].name);
    if (!same) {
        // Clearing and refilling can move the current entry. With signals blocked, that is not
        // mistaken for a choice and cannot change the endpoint.
        const QSignalBlocker blocker(sessions_);
        sessions_->clear();
        for (std::size_t i = 0; i < sessions.size(); ++i)
            sessions_->addEntry(qt(sessions[i].name), static_cast<long long>(i));
    }
    // The value stays -1 when no listed session has the current endpoint, as with a custom socket
    // path. If two sessions share the path, the later one is selected.
    long long selected = -1;
    for (std::size_t i = 0; i < sessions.size(); ++i)
        if (sessions[i].path == service_.endpoint()) selected = static_cast<long long>(i);
    sessions_->selectValue(selected);
}

// Each agent keeps its card across the service's polls, so a press in
// progress, the keyboard focus and an open details popover survive them.
void AgentsSettingsView::syncAgents() {
    // A lost connection is treated like an empty list: the section is hidden and the rows are
    // synced against no ids, even if the service still holds agents.
    const bool shown = service_.isConnected() && !service_.agents().empty();
    list_->setVisible(shown);
    const std::vector<KestrixAgent> agents = shown ? service_.agents() : std::vector<KestrixAgent>{};
    std::vector<std::string> ids;
    for (const KestrixAgent& agent : agents) ids.push_back(agent.id());
    // The sync must come before the loop below, which uses the result of find without a null
    // check. For ids a, b, a the loop walks backwards and sets a from the third agent, then b,
    // then a again from the first.
    rows_->sync(ids, [this](const std::string&) { return makeAgentRow(); });
    // A repeated id shows its first agent.
    for (auto agent = agents.rbegin(); agent != agents.rend(); ++agent) rows_->find(agent->id())->setAgent(*agent);
    const QString subtitle = qt(AgentsPageTexts::availableSubtitle(agents.size()));
    if (listSubtitle_->text() != subtitle) listSubtitle_->setText(subtitle);
}

// The handlers may keep the raw row pointer because the buttons sending the signals belong to that
// row, so their connections end with it.
AgentsSettingsView::AgentRow* AgentsSettingsView::makeAgentRow() {
    auto* row = new AgentRow;
    connect(row->showButton(), &QPushButton::clicked, this, [this, row] {
        // The agent is selected before the card is shown, so the card comes up with this agent as
        // the selection.
        service_.select(row->agent(), true);
        if (actions_.showCard) actions_.showCard();
    });
    connect(row->viewButton(), &QPushButton::clicked, this, [this, row] { viewConversation(row->agent()); });
    return row;
}

void AgentsSettingsView::viewConversation(const KestrixAgent& agent) {
    service_.select(agent, true);
    std::unique_ptr<AgentConversation> conversation = service_.conversation();
    // Without a conversation the method stops before closeConversation, so a window that is
    // already open stays.
    if (!conversation) return;
    closeConversation();
    // The view takes over the conversation; the page keeps just a QPointer to the window, which
    // turns null by itself if the window is destroyed elsewhere.
    auto* view = new AgentConversationView(std::move(conversation), service_);
    conversationWindow_ = showAgentPopover(this, view, nullptr);
}

// It may be called with no window open, or after the user closed it. The pointer is reset either
// way, so a window that was merely hidden by close is forgotten too.
void AgentsSettingsView::closeConversation() {
    if (QWidget* window = conversationWindow_.data()) window->close();
    conversationWindow_ = nullptr;
}

QStringList AgentsSettingsView::errorTexts() const {
    // isVisibleTo asks whether a line would show if the page did, so the answer is right even
    // while the page itself is off screen.
    QStringList texts;
    if (errorLine_->isVisibleTo(const_cast<AgentsSettingsView*>(this))) texts.append(error_->text());
    if (remoteErrorLine_->isVisibleTo(const_cast<AgentsSettingsView*>(this))) texts.append(remoteError_->text());
    return texts;
}

QString AgentsSettingsView::listSubtitle() const {
    // The label keeps its last text while the list is hidden, so visibility decides and not the
    // text.
    return list_->isVisibleTo(this) ? listSubtitle_->text() : QString();
}

QStringList AgentsSettingsView::rowTexts() const {
    QStringList texts;
    if (!list_->isVisibleTo(this)) return texts;
    for (const AgentRow* row : rows_->rows())
        for (const auto* label : row->findChildren<QLabel*>())
            if (label->property("fullText").isValid()) texts.append(label->property("fullText").toString());
    return texts;
}

// A row number past the end gives a null pointer; viewButton follows the same rule.
SettingsButton* AgentsSettingsView::showButton(std::size_t row) const {
    const auto rows = rows_->rows();
    return row < rows.size() ? rows[row]->showButton() : nullptr;
}
SettingsButton* AgentsSettingsView::viewButton(std::size_t row) const {
    const auto rows = rows_->rows();
    return row < rows.size() ? rows[row]->viewButton() : nullptr;
}

}  // namespace perchlight
