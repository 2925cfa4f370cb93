#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/child_process.h"

namespace perchlight {

// One long-running adapter process and the thread that reads its standard
// output. The callbacks run on that reader thread and must only hand work on.
class AdapterStream {
public:
    struct Callbacks {
        std::function<void(std::string chunk)> onOutput;
        // The process ended by itself (not after requestStop); the raw wait status.
        std::function<void(int waitStatus)> onExit;
    };

    // Starts the process; none (with `error`) when it cannot be started.
    static std::unique_ptr<AdapterStream> launch(const SpawnOptions& options, Callbacks callbacks,
                                                 std::string* error = nullptr);
    ~AdapterStream();  // requests the stop and waits for the reader
    AdapterStream(const AdapterStream&) = delete;
    AdapterStream& operator=(const AdapterStream&) = delete;

    // Returns at once; the reader wakes, stops reporting, terminates the
    // process group (SIGTERM, grace, SIGKILL) and reaps it.
    void requestStop();
    bool finished() const { return finished_.load(); }

private:
    AdapterStream() = default;
    void read();

    std::unique_ptr<ChildProcess> child_;
    Callbacks callbacks_;
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> finished_{false};
    // Readable once a stop is requested: the reader waits on it beside the
    // adapter's output, so it needs no time limit to notice a stop.
    int wakeFd_ = -1;
    std::thread reader_;
};

}  // namespace perchlight
