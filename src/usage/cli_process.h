#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/child_process.h"
#include "usage/usage_records.h"
#include "usage/usage_tools.h"

namespace perchlight {

// A tool that could not be started (missing file, not executable, no memory).
class CLILaunchError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A write to the tool's input failed: it has gone or stopped reading.
class CLIWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One AI tool child on the shared POSIX runner: its own process group,
// standard error to /dev/null, output read in poll slices of at most 100 ms
// and chunks of at most 8,192 bytes into a buffer capped at 2,000,000 bytes, one deadline for the whole run and
// the caller's cancellation checked before every step. Used by one worker
// thread; releasing it always stops the child.
class CLIProcess {
public:
    static constexpr std::size_t outputLimit = 2'000'000;
    static constexpr double stopGraceSeconds = 0.3;
    static constexpr std::size_t readChunk = 8192;

    CLIProcess(double timeoutSeconds, UsageCancellation cancellation);
    ~CLIProcess();
    CLIProcess(const CLIProcess&) = delete;
    CLIProcess& operator=(const CLIProcess&) = delete;

    // Starts the tool in `directory` ("/" when empty). Throws
    // AIUsageFailure(cancelled) before starting anything for a cancelled
    // token, CLILaunchError when it cannot start.
    void launch(const std::string& executable, const std::vector<std::string>& arguments,
                const std::optional<ToolEnvironment>& environment, const std::string& directory = "/");

    // Writes all of `bytes` before the deadline; CLIWriteError otherwise.
    // Never raises SIGPIPE, whatever the process's disposition.
    void write(std::string_view bytes);
    void closeInput();
    // Writes `bytes` to the tool's input and then closes it; what the pipe
    // does not take at once goes on a background thread, so that a tool which
    // writes before it has read all its input cannot block the reader.
    // Failures are ignored.
    void feedInputAndClose(std::string bytes);

    // One poll slice: true while more may come, false at the end of output.
    // Throws cancelled, timedOut, or invalidReply (read error, over the cap).
    bool readAvailable();
    // Reads lines until the JSON-RPC reply with `id`; gives its "result" as
    // compact JSON. Skips notifications, other ids and lines that are not
    // objects; invalidReply for an error reply, a missing or scalar result,
    // or output that ends first.
    std::string response(long long id);
    // After the end of output: waits for the exit; cancelled or timedOut.
    void waitForExit();
    // Ends the child (terminate to its group, grace, kill) and closes the
    // pipes. Never fails; runs again harmlessly.
    void stop();

    const std::string& pending() const { return pending_; }

private:
    bool leaderHasExited() const;
    // " (exit status N)" once the tool has ended, for a failure's log line.
    std::string exitText() const;
    double secondsLeft() const;

    std::chrono::steady_clock::time_point deadline_;
    UsageCancellation cancellation_;
    std::unique_ptr<ChildProcess> child_;
    std::thread feeder_;
    std::string pending_;
    bool outputEnded_ = false;
};

// Runs one command to its end (input closed at once or fed `input`), the way
// the one-shot tool reads do: launch, read until the end of output, wait for
// the exit, give the output. The exit status is not looked at.
std::string runOneShot(const std::string& executable, const std::vector<std::string>& arguments,
                       const std::optional<ToolEnvironment>& environment, double timeoutSeconds,
                       const UsageCancellation& cancellation);

}  // namespace perchlight
