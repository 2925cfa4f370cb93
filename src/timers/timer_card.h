#pragma once

#include <functional>

#include <QLineEdit>
#include <QString>

#include "cards/corner_card_widget.h"
#include "timers/timer_card_layout.h"

class QFrame;

namespace perchlight {

class CardAccessibleElement;
class CardButton;
class CountdownTimerService;
class TimerWarningOptions;

// The minutes field of the Timer card: Return and Escape end the edit (Escape
// first puts the stored minutes back), and focus changes are reported.
class TimerMinuteField final : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

signals:
    void escapePressed();
    void focusChanged(bool focused);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};

// The corner's card for the countdown: a red wedge that sweeps over the card
// as time passes, one tick per minute along the inner edge, a status word, the
// time left (or, while the countdown is ready, a minutes field between − and
// +), a button that opens the warning options, and reset, start/pause and the
// options menu. Typed minutes are committed before any command that follows
// them and whenever the field loses focus, so a typed length always applies.
class TimerCard final : public CornerCardWidget {
    Q_OBJECT
public:
    explicit TimerCard(CountdownTimerService& timer, QWidget* parent = nullptr);

    // Told whenever the minutes field gains or loses focus (the corner keeps
    // itself open and focusable while the user types).
    std::function<void(bool editing)> onEditingChanged;

    const TimerCardLayout& layout() const { return layout_; }
    TimerMinuteField* minuteField() const { return field_; }
    CardButton* minusButton() const { return minus_; }
    CardButton* plusButton() const { return plus_; }
    CardButton* warningButton() const { return warning_; }
    CardButton* resetButton() const { return reset_; }
    CardButton* startPauseButton() const { return startPause_; }
    CardButton* menuButton() const { return menu_; }
    // The drawn time left, as assistive technology reads it.
    CardAccessibleElement* countdownElement() const { return countdownElement_; }
    bool showsWarningOptions() const;
    QWidget* warningPopover() const;

    QString statusText() const;
    QString countdownText() const;
    bool showsMinutesEditor() const;
    double fillProgress() const;

    // Applies the typed minutes while the countdown is ready, then shows the
    // stored (normalised) minutes in the field.
    void commitMinutes();

protected:
    void relayout() override;
    void paintContent(QPainter& painter) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();
    void dateMoved();
    QRect countdownArea() const;
    void describeCountdown(const QString& countdown);
    void refreshEditorButtons();
    void endEditing();
    void toggleWarningOptions();
    // Sizes the open popover to its options and places it above the button.
    void placeWarningOptions();
    void setEditing(bool editing);

    CountdownTimerService& timer_;
    TimerCardLayout layout_;
    TimerMinuteField* field_;
    CardButton* minus_;
    CardButton* plus_;
    CardButton* warning_;
    CardButton* reset_;
    CardButton* startPause_;
    CardButton* menu_;
    CardAccessibleElement* countdownElement_;
    QFrame* popover_ = nullptr;
    TimerWarningOptions* options_ = nullptr;
    long long shownMinutes_ = 0;
    bool editing_ = false;
    // While the countdown runs, each refresh of the date repaints only what
    // moved (the wedge's edge in small areas and the time left): the whole
    // card at once would wake the raster engine's thread pool twice a second.
    double sweptProgress_ = 0;  // the wedge's progress as last asked to be drawn
    QString shownCountdown_;  // the time left as last drawn whole
};

}  // namespace perchlight
