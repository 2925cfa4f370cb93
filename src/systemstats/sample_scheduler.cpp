/*
 * Keeps one pending callback beside a single-shot timer and runs it when the time is up.
 */
#include "systemstats/sample_scheduler.h"

#include <cmath>

namespace perchlight {

QtSampleScheduler::QtSampleScheduler() {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        // Emptied before the call, so that a callback which schedules the next wake-up does not
        // lose it.
        auto fire = std::move(fire_);
        fire_ = nullptr;
        if (fire) fire();
    });
}

void QtSampleScheduler::schedule(double seconds, std::function<void()> fire) {
    fire_ = std::move(fire);
    timer_.start(static_cast<int>(std::lround(std::max(0.0, seconds) * 1000)));
}

void QtSampleScheduler::cancel() {
    timer_.stop();
    fire_ = nullptr;
}

}  // namespace perchlight
