#pragma once

#include <functional>
#include <optional>

#include <QPoint>
#include <QString>

#include "cards/corner_card_widget.h"
#include "usage/usage_texts.h"

class QMenu;
class QTimer;
class QVariantAnimation;

namespace perchlight {

class AIUsageService;
class CardAccessibleElement;
class CardButton;
class CardSpinner;

// The corner card of AI usage: the shown provider and account, up to two of
// its current usage windows, the first window's share along the inner edge
// and a status row. It keeps no state of its own: every redraw derives what it
// shows from the service at the card's own 30-second timeline.
class AIUsageCard final : public CornerCardWidget {
    Q_OBJECT
public:
    AIUsageCard(AIUsageService& service, QWidget* parent = nullptr);

    // Opens the AI Usage settings page.
    std::function<void()> openSettings;
    std::function<void(const std::string& url)> openURL;
    // Whether the desktop asks for less motion; read at each change of the shown account.
    std::function<bool()> reduceMotion;

    // The card's own menu items (provider submenus, refresh, dashboard); the
    // shell's card options follow them.
    void fillOwnMenu(QMenu& menu);

    // What the card shows now, for tests and accessibility.
    AIUsageCardFacts facts() const;
    QString providerText() const;
    QString accountText() const;
    QString badgeText() const;
    QString statusText() const;
    QStringList windowTexts() const;  // title, used and reset texts of the shown windows
    std::optional<double> edgeFraction() const;
    double edgeOpacity() const;
    CardButton* providerButton() const { return providerButton_; }
    CardButton* emptyStateButton() const { return emptyButton_; }
    // What the card draws itself, as assistive technology reads it: the
    // usage edge, the badge, the account line, the two window blocks and
    // the status text.
    CardAccessibleElement* edgeElement() const { return edge_; }
    CardAccessibleElement* badgeElement() const { return badge_; }
    CardAccessibleElement* accountElement() const { return account_; }
    CardAccessibleElement* windowElement(int index) const { return index == 0 ? firstWindow_ : secondWindow_; }
    CardAccessibleElement* statusElement() const { return status_; }
    bool timelineRunning() const;
    // Where the page enters from in the running transition (0, 0 for a fade).
    QPoint slideOffset() const { return {slideX_, slideY_}; }

protected:
    void relayout() override;
    void paintContent(QPainter& painter) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void serviceChanged();
    Date now() const;
    std::vector<AIUsageWindow> windows() const;
    void paintWindow(QPainter& painter, const AIUsageWindow& window, const Rect& frame, QColor accent);
    QRectF badgeBox() const;
    void describeDrawnParts();
    // What one page draws: the account line and up to two windows. The page
    // leaving during a change is drawn from a copy.
    struct Page {
        QString account;
        std::vector<AIUsageWindow> windows;
    };
    Page shownPage() const;
    void paintPage(QPainter& painter, const Page& page, QColor accent);

    AIUsageService& service_;
    CardButton* providerButton_;
    CardButton* emptyButton_;
    CardButton* menuButton_;
    CardAccessibleElement* edge_;
    CardAccessibleElement* badge_;
    CardAccessibleElement* account_;
    CardAccessibleElement* firstWindow_;
    CardAccessibleElement* secondWindow_;
    CardAccessibleElement* status_;
    CardSpinner* spinner_;
    QTimer* timeline_;
    QVariantAnimation* transition_;
    std::string pageID_;
    int slideX_ = 0, slideY_ = 0;
    Page drawnPage_;
    std::optional<Page> outgoing_;
};

}  // namespace perchlight
