#pragma once

#include <QRegion>
#include <QString>

#include "cards/card_update_sequence.h"
#include "cards/corner_card_widget.h"
#include "timers/pomodoro_card_layout.h"

class QTimer;

namespace perchlight {

class CardAccessibleElement;

class CardButton;
class PomodoroService;

// The corner's Pomodoro card: the phase, the time left in large digits, the
// position in the cycle, the task or a hint, today's count, the restart,
// start/pause and skip buttons and the options menu, over the card backdrop
// washed with the Pomodoro's red, with the phase's progress along the inner
// edge. It draws the service's state and sends the buttons' commands to it;
// it redraws every second while a phase runs and every minute otherwise,
// and then only the time label and the moved end of the progress line.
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
    // The time label's area, which a timed redraw repaints when its text
    // changes.
    QRect timeLabelArea() const;

protected:
    void relayout() override;
    void paintContent(QPainter& painter) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // The line, the badge and the time as assistive technology reads them.
    void describeDrawnParts();

    enum RedrawStep { timeLabelStep, progressLineStep };

    void refresh();
    void scheduleRedraw();
    void redraw();
    bool runStep(RedrawStep step);

    PomodoroService& service_;
    PomodoroCardLayout layout_;
    CardButton* restart_;
    CardButton* startPause_;
    CardButton* skip_;
    CardButton* menu_;
    QTimer* redraw_;
    CardAccessibleElement* progressElement_;
    CardAccessibleElement* badgeElement_;
    CardAccessibleElement* timeElement_;
    CardUpdateSequence steps_{this};
    QString shownTime_;  // the time label's text as last drawn whole
    QString shownToday_;  // today's count as last laid out
    // The progress the line is drawn at: moved by the timed redraws, so a
    // redraw repaints exactly the stretch between the old and the new end.
    double lineProgress_ = 0;
    QRegion paintRegion_;  // what the paint under way covers
};

}  // namespace perchlight
