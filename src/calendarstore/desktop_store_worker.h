#pragma once

#include <memory>
#include <string>

#include "platform/executor.h"

namespace perchlight {

// The desktop calendar store's one thread. It runs a GLib main loop on a
// context of its own, so the store's client views deliver their signals
// here, between the jobs, and never on the UI thread; jobs run in order.
class DesktopStoreWorker final : public Executor {
public:
    explicit DesktopStoreWorker(std::string label);
    ~DesktopStoreWorker() override;  // finishes the running job, drops the rest
    DesktopStoreWorker(const DesktopStoreWorker&) = delete;
    DesktopStoreWorker& operator=(const DesktopStoreWorker&) = delete;

    void post(Job job) override;

private:
    struct Loop;
    std::unique_ptr<Loop> loop_;
};

}  // namespace perchlight
