#pragma once

#include <functional>
#include <optional>

#include <QWidget>

#include "calendardata/reminder_records.h"
#include "core/clock.h"
#include "core/corner_geometry.h"
#include "reminders/reminder_completion_hold.h"
#include "reminders/reminder_viewport.h"

class QTimer;

namespace perchlight {

// The invisible input over a reminder row's circle: holding the left mouse
// button on it, or Space where the keyboard reaches it, for two seconds
// completes the reminder; letting go earlier cancels. It draws nothing and
// reports each change of the hold to the row.
//
// A release, dragging out, Space's release, Escape, a right-click or a wheel
// turn in the same window (seen by an application event filter that never
// swallows them), losing focus, being hidden or moved, or a changed item,
// viewport or corner ends a running hold. The 60-per-second tick and the
// filter exist only while a hold runs. Key repeat never ends a keyboard
// hold: a repeat marked as one is ignored, and a Space release that a press
// of the same timestamp follows (the X server's repeat where it cannot mark
// it) is one too, so a release ends the hold only once no such press came
// within `releaseGraceSeconds`.
class ReminderHoldControl final : public QWidget {
    Q_OBJECT
public:
    static constexpr int tickMilliseconds = 1000 / 60;
    static constexpr double releaseGraceSeconds = 0.05;
    static constexpr const char* helpText =
        "Hold the mouse button or Space for two seconds to complete. Release early to cancel.";

    enum class Input { mouse, keyboard };

    explicit ReminderHoldControl(UptimeClock uptime, QWidget* parent = nullptr);
    ~ReminderHoldControl() override;

    // The row's current values; any change of the item, the viewport or the
    // corner, or being disabled, ends a running hold first. A disabled
    // control tells why as its description and tooltip: `refusal`, else
    // "Completion unavailable".
    void apply(const ReminderItem& item, const ReminderViewport& viewport, PlayerCorner corner, bool enabled,
               const QString& refusal = {});

    // Every change of the hold, a copy, delivered after the current event.
    std::function<void(const ReminderCompletionHold&)> onChange;
    // Once per completed hold, in the tick that completes it.
    std::function<void()> onComplete;

    const ReminderCompletionHold& hold() const { return hold_; }
    std::optional<Input> input() const { return input_; }
    bool isHoldEnabled() const { return enabled_; }
    bool isTicking() const;
    bool watchesEvents() const { return watching_; }
    // "Hold for 2 seconds", or while a hold runs "2 seconds remaining".
    QString accessibleValue() const;

    // What a press through assistive technology does: takes the keyboard
    // for the panel and focuses the control, without starting a hold;
    // false when the control is disabled or not on screen.
    bool takeKeyboard();

    // The timer's step, public so that tests drive it with their own clock.
    void holdTick();
    void cancelHold();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void beginHold(Input input);
    void publishHold();
    // The part of the control its ancestors do not cut off.
    QRect visibleRect() const;
    bool inSameWindow(QObject* receiver) const;

    UptimeClock uptime_;
    std::optional<ReminderItem> item_;
    ReminderViewport viewport_;
    PlayerCorner corner_ = PlayerCorner::right;
    bool enabled_ = false;
    ReminderCompletionHold hold_;
    std::optional<Input> input_;
    // A Space release not yet known to be real: its event's timestamp and
    // the uptime it came at.
    struct PendingRelease {
        unsigned long long timestamp = 0;
        double at = 0;
    };
    std::optional<PendingRelease> pendingRelease_;
    QTimer* timer_;
    bool watching_ = false;
    bool borrowedKeyboard_ = false;  // taken for an assistive press
};

}  // namespace perchlight
