#pragma once

#include <functional>

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include "agents/kestrix_records.h"

class QLabel;
class QTextEdit;

namespace perchlight {

// The full details of one agent as selectable text: "Agent details" over the
// rows of `agentDetailRows`, which scroll when they outgrow the popover.
class AgentDetailsView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int preferredWidth = 370;
    static constexpr int preferredHeight = 380;

    explicit AgentDetailsView(const KestrixAgent& agent, QWidget* parent = nullptr);

    // The shown values in row order, for tests.
    QStringList valueTexts() const;
    QList<QTextEdit*> valueViews() const { return values_; }

private:
    QList<QTextEdit*> values_;
};

// Makes a label clickable: a click opens the agent's details in a popover
// beside it. The label widget is laid out inside the button and keeps its
// own look; the whole rectangle takes the click.
class AgentDetailsButton final : public QAbstractButton {
    Q_OBJECT
public:
    AgentDetailsButton(const KestrixAgent& agent, QWidget* content, QWidget* parent = nullptr);

    // The agent the next popover shows (the popover is built anew each time).
    void setAgent(const KestrixAgent& agent) { agent_ = agent; }
    const KestrixAgent& agent() const { return agent_; }
    // Told before the popover shows.
    std::function<void(QWidget* window)> popoverWillShow;
    // The open popover, if any.
    QWidget* detailsWindow() const { return window_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    KestrixAgent agent_;
    QWidget* content_;
    QPointer<QWidget> window_;
};

// Opens the details popover for `agent` beside `anchor`; the help texts of
// every place that offers it.
QWidget* showAgentDetails(QWidget* anchor, const KestrixAgent& agent, const std::function<void(QWidget*)>& willShow);
inline constexpr const char* agentDetailsHelp = "Show full agent details";
inline constexpr const char* agentDetailsHint = "Opens the full name, machine, space, and working directory.";

}  // namespace perchlight
