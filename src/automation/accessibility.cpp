/*
 * Provides the clock, the sleep and the main-thread hop for a platform without accessibility
 * support. The hop queues a job on the application's event loop while the worker waits on state
 * that both sides share. One mutex decides whether the job starts or the worker gives up first, so
 * an abandoned job does not run later.
 */
#include "automation/accessibility.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include "core/clock.h"

namespace perchlight {

double UnavailableAccessibility::uptime() const {
    static const UptimeClock clock = systemUptimeClock();
    return clock();
}

void UnavailableAccessibility::wait(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

bool UnavailableAccessibility::onMainThread(const std::function<void()>& job,
                                            const AutomationCancellation& cancellation) {
    return runOnMainThreadUnlessCancelled(job, cancellation);
}

bool runOnMainThreadUnlessCancelled(const std::function<void()>& job, const AutomationCancellation& cancellation) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return false;
    // Queueing from the main thread and then waiting would block the very loop that has to run the
    // job. Cancellation is not consulted on this path.
    if (QThread::currentThread() == app->thread()) {
        job();
        return true;
    }
    // Shared with the queued call, which may still run after we gave up.
    struct State {
        std::mutex mutex;
        std::condition_variable done;
        bool started = false;
        bool finished = false;
        bool abandoned = false;
        std::function<void()> job;
    };
    auto state = std::make_shared<State>();
    state->job = job;
    QMetaObject::invokeMethod(
        app,
        [state] {
            {
                std::lock_guard lock(state->mutex);
                if (state->abandoned) return;
                state->started = true;
            }
            // Runs without the lock, so the waiting worker can still wake and see that the job has
            // started.
            state->job();
            std::lock_guard lock(state->mutex);
            state->finished = true;
            state->done.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(state->mutex);
    while (!state->finished) {
        // A job already running finishes first: it may write to the caller's frame.
        if (cancellation.isCancelled() && !state->started) {
            state->abandoned = true;
            return false;
        }
        // Cancelling does not signal this condition, so the 50 ms slice bounds how late it is
        // noticed. The wait releases the mutex, which the queued call needs.
        state->done.wait_for(lock, std::chrono::milliseconds(50));
    }
    return true;
}

}  // namespace perchlight
