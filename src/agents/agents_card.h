#pragma once

#include <functional>

#include <QString>

#include "cards/corner_card_widget.h"

class QMenu;
class QTimer;

namespace perchlight {

class AgentsService;
class CardButton;
struct KestrixAgent;

// The corner card of the agents: the selected agent's index, space, name,
// state and a three-line peek of its output, a View or Review button, its
// machine and the options menu, with a light running along the inner edge
// while it works and the edge lit while it needs input. Everything comes from
// the service; the card keeps nothing of its own.
class AgentsCard final : public CornerCardWidget {
    Q_OBJECT
public:
    explicit AgentsCard(AgentsService& service, QWidget* parent = nullptr);

    std::function<void()> openSettings;
    // Told before the conversation popover shows (the corner stays open while it is up).
    std::function<void(QWidget* window)> popoverWillShow;
    // Opens the selected agent's conversation in a popover beside the card.
    void presentConversation();
    void closeConversation();
    QWidget* conversationWindow() const { return conversationWindow_; }
    // Opens the shown agent's full details beside `anchor` (a label's button).
    void presentDetails(QWidget* anchor);
    void closeDetails();
    QWidget* detailsWindow() const { return detailsWindow_; }
    void setReduceMotion(bool reduce);

    // "View output…" and "Switch agent"; the corner's options follow them.
    void fillOwnMenu(QMenu& menu);

    // What the card shows now, for tests and accessibility.
    bool showsAgent() const;
    QString indexText() const;
    QString spaceText() const;
    QString nameText() const;
    QString stateText() const;
    QString peekText() const;
    QString emptyTitleText() const;
    QString emptySubtitleText() const;
    QString machineText() const;
    CardButton* mainButton() const { return mainButton_; }
    CardButton* peekButton() const { return peekButton_; }
    CardButton* detailsButton() const { return detailsButton_; }
    CardButton* machineButton() const { return machineButton_; }
    bool edgeLightRunning() const;

protected:
    void relayout() override;
    void paintContent(QPainter& painter) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    const KestrixAgent* shownAgent() const;
    void serviceChanged();
    void updateEdgeLight();
    QRectF labelBox(double width, double y, double height) const;
    QRectF edgeBand() const;

    AgentsService& service_;
    CardButton* peekButton_;
    CardButton* mainButton_;
    CardButton* machineButton_;
    CardButton* detailsButton_;
    CardButton* menuButton_;
    QTimer* edgeTimer_;
    QWidget* conversationWindow_ = nullptr;
    QWidget* detailsWindow_ = nullptr;
    bool reduceMotion_ = false;
};

}  // namespace perchlight
