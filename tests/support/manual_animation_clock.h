#pragma once

#include <QAnimationDriver>
#include <QCoreApplication>

namespace perchlight::testing {

// Drives every Qt animation of the test from a clock the test moves: while
// it exists, animations advance only by `advance(ms)`.
class ManualAnimationClock final : public QAnimationDriver {
public:
    ManualAnimationClock() {
        // Qt starts the driver whenever animations run again and reads its
        // time from that start on.
        connect(this, &QAnimationDriver::started, this, [this] { elapsed_ = 0; });
        install();
    }
    ~ManualAnimationClock() override { uninstall(); }

    void advance(qint64 milliseconds) {
        // Animations started since the last step join on the next turns of
        // the loop and take their start time from a step.
        for (int turn = 0; turn < 2; ++turn) {
            QCoreApplication::processEvents();
            QAnimationDriver::advance();
        }
        elapsed_ += milliseconds;
        QAnimationDriver::advance();
    }
    qint64 elapsed() const override { return elapsed_; }

private:
    qint64 elapsed_ = 0;
};

}  // namespace perchlight::testing
