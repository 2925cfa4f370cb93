#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "platform/executor.h"

namespace perchlight {

// One thread of the desktop calendar store. It runs a GLib main loop on a
// context of its own, so objects made here deliver their signals here,
// between the jobs, and never on the UI thread; jobs run in order.
//
// Stopping never waits on the store: a job still inside the library when
// the time given is up is left behind (with the loop it runs on), not
// joined; what it uses must be its own (shared) to outlive its owner.
//
// Threads that the library starts from this one inherit its name: after the
// dispatch that started them they are given `startedThreadsLabel` (none:
// they keep it).
class DesktopStoreWorker final : public Executor {
public:
    explicit DesktopStoreWorker(std::string label, std::string startedThreadsLabel = {});
    ~DesktopStoreWorker() override;  // stop(), then finish() within half a second
    DesktopStoreWorker(const DesktopStoreWorker&) = delete;
    DesktopStoreWorker& operator=(const DesktopStoreWorker&) = delete;

    void post(Job job) override;  // ignored once stopping
    // The running job finishes; queued ones are dropped unrun. Returns at once.
    void stop();
    // Joins the thread if it ends by `deadline`, else leaves it behind.
    // True when it ended.
    bool finish(std::chrono::steady_clock::time_point deadline);
    // The loop's GLib context (a GMainContext*), for objects whose signals
    // belong on this thread.
    void* context() const;

private:
    struct Loop;
    std::unique_ptr<Loop> loop_;
};

}  // namespace perchlight
