#pragma once

#include <QString>

#include "cards/corner_card_widget.h"
#include "timers/pomodoro_card_layout.h"

class QTimer;

namespace perchlight {

class CardButton;
class PomodoroService;

// The corner's Pomodoro card: the phase, the time left in large digits, the
// position in the cycle, the task or a hint, today's count, the restart,
// start/pause and skip buttons and the options menu, over the card backdrop
// washed with the Pomodoro's red, with the phase's progress along the inner
// edge. It draws the service's state and sends the buttons' commands to it;
// it redraws every second while a phase runs and every minute otherwise.
class PomodoroCard final : public CornerCardWidget {
    Q_OBJECT
public:
    explicit PomodoroCard(PomodoroService& service, QWidget* parent = nullptr);

    const PomodoroCardLayout& layout() const { return layout_; }
    CardButton* restartButton() const { return restart_; }
    CardButton* startPauseButton() const { return startPause_; }
    CardButton* skipButton() const { return skip_; }
    CardButton* menuButton() const { return menu_; }
    // The redraw cadence: 1000 ms while a phase runs, else 60000 ms. The
    // redraws run only while the card is visible.
    int redrawInterval() const;
    bool isRedrawScheduled() const;

    // What the card shows now.
    QString titleText() const;
    QString timeText() const;
    QString hintText() const;
    QString badgeText() const;
    QString todayText() const;
    double phaseProgress() const;

protected:
    void relayout() override;
    void paintContent(QPainter& painter) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();
    void scheduleRedraw();

    PomodoroService& service_;
    PomodoroCardLayout layout_;
    CardButton* restart_;
    CardButton* startPause_;
    CardButton* skip_;
    CardButton* menu_;
    QTimer* redraw_;
};

}  // namespace perchlight
