/*
 * Runs delayed work on single-shot timers held in a map by token; firing and cancelling both
 * remove the entry, so it marks work still to come.
 */
#include "platform/delay_scheduler.h"

#include <cmath>

#include <QTimer>

namespace perchlight {

QtDelayScheduler::~QtDelayScheduler() {
    for (auto& [token, timer] : timers_) delete timer;
}

DelayScheduler::Token QtDelayScheduler::schedule(double seconds, std::function<void()> work) {
    const Token token = next_++;
    auto* timer = new QTimer();
    timer->setSingleShot(true);
    timer->setTimerType(Qt::CoarseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, [this, token, work = std::move(work)] {
        const auto found = timers_.find(token);
        if (found == timers_.end()) return;
        // Not deleted at once: the timer is still emitting, and it holds the lambda that runs
        // here. The entry goes before the work, which may cancel its own token.
        found->second->deleteLater();
        timers_.erase(found);
        work();
    });
    timers_.emplace(token, timer);
    timer->start(static_cast<int>(std::lround(std::max(0.0, seconds) * 1000)));
    return token;
}

void QtDelayScheduler::cancel(Token token) {
    const auto found = timers_.find(token);
    if (found == timers_.end()) return;
    delete found->second;
    timers_.erase(found);
}

}  // namespace perchlight
