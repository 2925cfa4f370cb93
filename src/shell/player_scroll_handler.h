#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QWindow>

#include "core/corner_app.h"
#include "core/playback_snapshot.h"
#include "core/player_gesture_recognizer.h"
#include "input/app_switch_scroll_recognizer.h"
#include "input/card_scroll_target.h"
#include "input/corner_wheel_recognizer.h"
#include "input/scroll_event_facts.h"

class QWheelEvent;
class QWidget;

namespace perchlight {

class AppModel;
class CornerHostingView;

// Routes every scroll over the corner panel. A scroll with a switch key held
// steps through the cards or the favourites; any other scroll over the
// corner acts on the card shown (players and seeking on the media card; the
// other cards through their `CardScrollTarget`); scrolls off the corner
// figure, and over cards without scroll gestures, pass on unchanged. Exactly
// the scrolls turned into an action or belonging to a gesture being tracked
// are swallowed.
//
// Two kinds of scroll are told apart: touchpad gestures (precise deltas with
// a begin/update/end phase) go to the card's two-finger recogniser; all else
// (wheels, and precise scrolls without phases, which is what X11 delivers)
// goes to the shared wheel recogniser.
//
// It watches the wheel events of the panel's window before any widget sees
// them. Holds the panel and the model weakly. Main thread only.
class PlayerScrollHandler final : public QObject {
    Q_OBJECT

public:
    // The card target of a card, or none when its service has none.
    using CardTargets = std::function<CardScrollTarget*(CornerApp)>;

    PlayerScrollHandler(QWidget* panel, AppModel& model, QObject* parent = nullptr);
    ~PlayerScrollHandler() override;

    // At quit: stops watching and forgets every gesture.
    void stop();

    // True when the event is swallowed.
    bool handleScroll(QWheelEvent* event);
    // The same for an event's facts at a point of the panel (origin top left).
    bool handleScroll(const ScrollEventFacts& facts, QPointF panelPoint);
    void resetGestures();

    // For tests: the window whose events it watches.
    QWindow* watchedWindow() const { return window_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool giveUp();
    void watchWindow();
    CardScrollTarget* target(CornerApp app) const;
    void resetCardTargets();
    bool routeTrackpad(const ScrollEventFacts& facts, CornerApp app);
    bool routeWheel(const ScrollEventFacts& facts, CornerApp app);
    // Whether a gesture may feed the recogniser of an item: the gesture began
    // on it. A gesture begins with the `began` phase.
    bool followsItem(const std::string& key, ScrollPhase phase);

    QPointer<QWidget> panel_;
    QPointer<AppModel> model_;
    QPointer<QWindow> window_;
    QPointer<CornerHostingView> hosting_;  // the panel's content, found on first use
    bool stopped_ = false;
    CardTargets cardTargets_;

    PlayerGestureRecognizer recognizer_;
    CornerWheelRecognizer wheelRecognizer_;
    AppSwitchScrollRecognizer appSwitchRecognizer_;
    std::optional<PlaybackSnapshot> wheelTrack_;
    std::optional<CornerApp> gestureApp_;
    std::optional<std::string> gesturePlayerID_;
};

// The card services' own targets: the adapters of the Reminders, AI Usage,
// Agents and Calendar services that implement `CardScrollTarget`.
CardScrollTarget* cardScrollTarget(AppModel& model, CornerApp app);

}  // namespace perchlight
