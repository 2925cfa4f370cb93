#pragma once

#include <QAbstractAnimation>
#include <QAnimationDriver>
#include <QCoreApplication>

namespace perchlight::testing {

// Drives every Qt animation of the test from a clock the test moves: while
// it exists, animations advance only by `advance(ms)`, however slow the
// machine.
//
// Qt's animation timer reads the wall clock whenever its driver is stopped
// or swapped (it keeps the time since the last tick so that animations do
// not jump), and hands that time to the animations on the next tick: a
// machine that takes 50 ms to build a view would move a fade started there
// by 50 ms before the test's first step. So the clock starts its driver at
// once and keeps it running with an animation of its own that never ends,
// and each step first settles the time already passed with the animations
// already running, before new ones join.
class ManualAnimationClock final : public QAnimationDriver {
public:
    ManualAnimationClock() {
        // Qt starts the driver whenever animations run again and reads its
        // time from that start on.
        connect(this, &QAnimationDriver::started, this, [this] { elapsed_ = 0; });
        install();
        keepRunning_.start();
        // Joining goes through queued calls (a stop still pending from the
        // animations before, the animation's start, then the timer's, which
        // starts the driver); each tick hands the wall time passed so far to
        // what runs already, never to the test's animations.
        for (int turn = 0; turn < 4; ++turn) {
            QCoreApplication::processEvents();
            QAnimationDriver::advance();
        }
    }
    ~ManualAnimationClock() override {
        keepRunning_.stop();
        uninstall();
    }

    void advance(qint64 milliseconds) {
        // Animations started since the last step join on the next turns of
        // the loop at the time of the last tick, so they start at this step.
        for (int turn = 0; turn < 2; ++turn) {
            QAnimationDriver::advance();
            QCoreApplication::processEvents();
        }
        QAnimationDriver::advance();
        elapsed_ += milliseconds;
        QAnimationDriver::advance();
    }
    qint64 elapsed() const override { return elapsed_; }

private:
    // Runs until the clock goes, so the driver is never stopped in between.
    class Endless final : public QAbstractAnimation {
    public:
        int duration() const override { return -1; }

    protected:
        void updateCurrentTime(int) override {}
    };

    qint64 elapsed_ = 0;
    Endless keepRunning_;
};

}  // namespace perchlight::testing
