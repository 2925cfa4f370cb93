#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QPointer>
#include <QRect>
#include <QWidget>

#include "core/clock.h"
#include "reminders/reminder_confetti.h"

class QTimer;

namespace perchlight {

// Where a burst stands: the corner square (global, without the panel's
// transparent margin), its corner, shape and expansion, and the list shown
// on the Reminders card.
struct ReminderConfettiAnchor {
    QRect frame;
    PlayerCorner corner = PlayerCorner::left;
    CornerShapeStyle shape = CornerShapeStyle::straight;
    double expansion = 1;
    std::optional<std::string> listID;

    friend bool operator==(const ReminderConfettiAnchor&, const ReminderConfettiAnchor&) = default;
};

// The burst's own window: the 420 × 420 canvas without its strips past the
// corner's outer edges, frameless, translucent, never taking clicks or
// focus; it repaints at 60 frames a second while it is shown.
class ReminderConfettiView final : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* title = "Perchlight completion";

    ReminderConfettiView(const ReminderConfettiScene& scene, UptimeClock uptime, bool dark);
    bool isAnimating() const;
    double elapsed() const { return uptime_() - startedAt_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    ReminderConfettiScene scene_;
    UptimeClock uptime_;
    double startedAt_;
    bool dark_;
    QPoint canvasOrigin_;  // the canvas's top left in the window
    QTimer* frames_;
};

// Shows one burst at a time over the corner and ends it after 1.4 seconds,
// when the corner moves or changes, or when asked. Without a compositing
// manager there is no burst: its clear pixels would show black.
class ReminderConfettiController final : public QObject {
    Q_OBJECT
public:
    struct Environment {
        UptimeClock uptime;
        std::function<bool()> translucencyShows;  // a compositor draws the screen
        std::function<bool()> reduceMotion;
        std::function<bool()> dark;
    };

    explicit ReminderConfettiController(Environment environment, QObject* parent = nullptr);
    ~ReminderConfettiController() override;

    // Ends a running burst and starts a new one over `parent` (the corner
    // panel) when it is visible.
    void show(const ReminderConfettiAnchor& anchor, QWidget* parent);
    void hide();
    // After the corner was placed again: a changed or missing anchor ends the burst.
    void update(const std::optional<ReminderConfettiAnchor>& anchor);

    ReminderConfettiView* panel() const { return panel_; }
    const std::optional<ReminderConfettiAnchor>& anchor() const { return anchor_; }
    // Milliseconds until the burst ends; none while idle.
    std::optional<int> remainingMilliseconds() const;

private:
    Environment environment_;
    QPointer<ReminderConfettiView> panel_;
    std::optional<ReminderConfettiAnchor> anchor_;
    QTimer* dismissal_;
};

}  // namespace perchlight
