#pragma once

#include <functional>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include <QFont>
#include <QRect>
#include <QString>

#include "agents/agents_card_texts.h"
#include "agents/agents_edge_light.h"
#include "cards/corner_card_widget.h"

class QMenu;
class QTimer;
class QVariantAnimation;

namespace perchlight {

class AgentsService;
class CardAccessibleElement;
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
    CardButton* detailsButton() const { return detailsButton_; }
    CardButton* spaceButton() const { return spaceButton_; }
    // The index and the empty state, which the card draws itself.
    CardAccessibleElement* indexElement() const { return indexElement_; }
    CardButton* machineButton() const { return machineButton_; }
    bool edgeLightRunning() const;
    // The phase the light is drawn at: taken on each of its timer's ticks,
    // one of the run's steps.
    double edgeLightPhase() const { return edgePhase_; }
    // The light's pictures drawn so far: the track and each step once.
    int edgeLightPicturesDrawn() const { return edgeLight_.picturesDrawn(); }
    // The page slide after the selected agent changed; runs only while shown
    // and motion is allowed.
    QVariantAnimation* pageTransition() const { return pageTransition_; }
    bool pageTransitionRunning() const;
    AgentsCardTexts::PageSlide pageSlideNow() const;
    QString outgoingNameText() const { return outgoing_.name; }

protected:
    void relayout() override;
    void paintContent(QPainter& painter) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void reduceMotionChanged() override;
    // A tick of the light changes only what the card draws itself.
    bool paintsAreasAlone() const override { return true; }
    bool keepsToOutline() const override { return true; }

private:
    // What one agent page draws: the index, space, name, state and peek, or
    // the empty state. The page leaving during a slide is drawn from a copy.
    struct Page {
        std::string id;  // the selected agent's, "" for the empty state
        bool agent = false;
        QString index, space, name, state, peek, emptyTitle, emptySubtitle;
        bool operator==(const Page&) const = default;
    };
    Page currentPage() const;
    // `offset`: how far the page is moved sideways (while it slides).
    void paintPage(QPainter& painter, const Page& page, double offset) const;
    std::pair<double, double> measuredText(const QString& text, const QFont& font, double width, int maxLines) const;

    const KestrixAgent* shownAgent() const;
    void serviceChanged();
    void updateEdgeLight();
    void moveEdgeLight();
    void scheduleEdgeLight();
    QRectF labelBox(double width, double y, double height) const;
    QRectF emptyStateBox() const;  // the two lines shown without an agent

    AgentsService& service_;
    CardButton* peekButton_;
    CardButton* mainButton_;
    CardButton* machineButton_;
    CardButton* detailsButton_;
    CardButton* spaceButton_;
    CardButton* menuButton_;
    CardAccessibleElement* indexElement_;
    CardAccessibleElement* emptyElement_;
    QTimer* edgeTimer_;
    QVariantAnimation* pageTransition_;
    double edgePhase_ = 0;
    AgentsEdgeLight edgeLight_;
    // The areas a tick repaints, by the edge and the light's places before
    // and after: the light keeps to the same few places, and finding the
    // swept stretches' areas means measuring paths along the edge.
    struct EdgeTick {
        PlayerCorner corner;
        CornerShapeStyle shape;
        double largest;
        double before;
        double after;
        bool operator<(const EdgeTick& other) const {
            return std::tie(corner, shape, largest, before, after) <
                   std::tie(other.corner, other.shape, other.largest, other.before, other.after);
        }
    };
    std::map<EdgeTick, std::vector<QRect>> edgeTickAreas_;
    Page shownPage_;
    struct MeasuredText {
        QString text;
        QFont font;
        double width;
        int maxLines;
        std::pair<double, double> size;
    };
    mutable std::vector<MeasuredText> measured_;
    QString laidOutMachine_;  // the machine's name when the buttons were last placed
    bool labelsWithinOutline_ = false;
    Page outgoing_;
    double slideDistance_ = 0;
    QWidget* conversationWindow_ = nullptr;
    QWidget* detailsWindow_ = nullptr;
};

}  // namespace perchlight
