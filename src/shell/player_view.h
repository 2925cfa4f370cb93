#pragma once

#include <optional>

#include <QPainterPath>
#include <QWidget>

#include "core/corner_app.h"
#include "shell/corner_card_registry.h"
#include "shell/corner_view_layout.h"
#include "shell/minimized_corner_status.h"

class QGraphicsProxyWidget;
class QGraphicsScene;
class QGraphicsView;
class QVariantAnimation;

namespace perchlight {

class AppModel;
class CornerAppBadge;
class CornerResizeView;
class DesktopColorScheme;
class MinimizedCornerView;
class PomodoroSessionProgress;
class SmartFocusCoordinator;
class SmartFocusOverlay;
class TimerSessionProgress;
class TimerWarningLight;

// The corner panel's only content: the card of the visible app (scaled with
// the corner's expansion and shown at the idle opacity), the minimised mark,
// the app badge and the resize grip with the card's context menu, and over
// whichever card shows, the timers' progress along the edge, the
// countdown's warning light behind it and the Smart Focus countdown bar. It keeps no state of its own beyond
// the animations; every change of the model redraws it.
class PlayerView final : public QWidget {
    Q_OBJECT

public:
    PlayerView(AppModel& model, CornerCardRegistry cards, MinimizedStatusProviders marks, DesktopColorScheme* scheme,
               QWidget* parent = nullptr);
    ~PlayerView() override;

    // Reads the model again; runs on every model change.
    void refresh();

    bool isDark() const;
    // What is drawn now, for the expansion being shown (mid-animation too).
    const CornerViewState& viewState() const { return state_; }
    double shownOpacity() const { return shownOpacity_; }
    std::optional<CornerApp> cardApp() const { return cardApp_; }
    QWidget* card() const { return card_; }
    // The card of the app shown before, while it fades out.
    QWidget* leavingCard() const { return leavingCard_; }
    MinimizedCornerView* mark() const { return mark_; }
    CornerAppBadge* badge() const { return badge_; }
    CornerResizeView* grip() const { return grip_; }
    // The overlays; null without their service.
    PomodoroSessionProgress* pomodoroProgress() const { return pomodoroProgress_; }
    TimerSessionProgress* timerProgress() const { return timerProgress_; }
    TimerWarningLight* warningLight() const { return warningLight_; }
    SmartFocusOverlay* smartFocusOverlay() const { return smartFocusOverlay_; }
    // The square the overlays are framed to: the corner's visible side,
    // anchored at the screen corner, in this view's coordinates.
    QRectF overlayFrame() const;
    // What the shown overlays paint at full strength outside the corner's
    // figure, in this view's coordinates.
    QPainterPath overlayArea() const;
    // Ends every resize drag (the panel moved or went away).
    void cancelGestures();
    // Skips animations and keeps the warning light still (the desktop's
    // reduce-motion choice; tests).
    void setReduceMotion(bool on);
    bool reducesMotion() const { return reduceMotion_; }

signals:
    // The overlays' area changed without a change of the model (the light's
    // rise, the end of an expansion's easing).
    void overlayAreaChanged();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildCard(std::optional<CornerApp> app);
    void dropItem(QGraphicsProxyWidget* item, QWidget* widget);
    void dropLeavingCard();
    void configureGrip();
    void createOverlays();
    void configureOverlays();
    void placeOverlays();
    void placeStage();
    // Where the Pomodoro's segments are drawn from, in this view.
    QPointF pomodoroOrigin() const;
    void applyState();
    void animateExpansion(double target);
    void animateOpacity(double target);
    void fillMenu(QMenu& menu, CornerApp app);
    void openContextMenu(const QContextMenuEvent& event, QPoint stagePoint);
    QRectF squareRect() const;

    AppModel& model_;
    CornerCardRegistry cards_;
    MinimizedStatusProviders marks_;
    DesktopColorScheme* scheme_;
    bool reduceMotion_ = false;

    QGraphicsView* stage_ = nullptr;
    QGraphicsScene* scene_ = nullptr;
    QGraphicsProxyWidget* cardItem_ = nullptr;
    QGraphicsProxyWidget* markItem_ = nullptr;
    QGraphicsProxyWidget* badgeItem_ = nullptr;
    QGraphicsProxyWidget* pomodoroItem_ = nullptr;
    QWidget* card_ = nullptr;
    QGraphicsProxyWidget* leavingItem_ = nullptr;
    QWidget* leavingCard_ = nullptr;
    double leavingFrom_ = 1;  // its fade when it began to leave
    std::optional<CornerApp> cardApp_;
    MinimizedCornerView* mark_ = nullptr;
    CornerAppBadge* badge_ = nullptr;
    CornerResizeView* grip_ = nullptr;
    PomodoroSessionProgress* pomodoroProgress_ = nullptr;
    TimerSessionProgress* timerProgress_ = nullptr;
    TimerWarningLight* warningLight_ = nullptr;
    SmartFocusCoordinator* smartFocus_ = nullptr;
    SmartFocusOverlay* smartFocusOverlay_ = nullptr;

    CornerViewState state_;
    double shownExpansion_ = 1;
    double targetExpansion_ = 1;
    double shownOpacity_ = 1;
    double targetOpacity_ = 1;
    double cardFade_ = 1;  // a new card fades in, the leaving one out
    QVariantAnimation* expansionAnimation_ = nullptr;
    QVariantAnimation* opacityAnimation_ = nullptr;
    QVariantAnimation* cardAnimation_ = nullptr;
};

}  // namespace perchlight
