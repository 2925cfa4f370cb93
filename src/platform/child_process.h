#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

#include "core/cancellation.h"

namespace perchlight {

// What to start. The executable and its arguments go straight to posix_spawn
// as an argument vector: nothing is ever interpreted by a shell here.
struct SpawnOptions {
    std::string executable;              // absolute path, or a name looked up in PATH
    std::vector<std::string> arguments;  // without argv[0]
    // The whole environment as "NAME=value"; nullopt inherits ours.
    std::optional<std::vector<std::string>> environment;
    std::string workingDirectory;        // empty keeps ours
    bool pipeStandardInput = false;      // else /dev/null
    bool pipeStandardError = false;      // else /dev/null
};

// A started child in its own process group with non-blocking pipes.
class ChildProcess {
public:
    enum class ReadResult { data, timeout, endOfFile, error };

    static std::unique_ptr<ChildProcess> spawn(const SpawnOptions& options, std::string* error = nullptr);
    ~ChildProcess();  // stops and reaps a child still running
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }

    // Writes all of `data` to standard input, waiting at most `timeoutSeconds`.
    bool writeInput(std::string_view data, double timeoutSeconds);
    void closeInput();

    // Waits up to `timeoutMilliseconds` for output and appends what came.
    // Standard error (when piped) is appended to `error`.
    ReadResult readSome(std::string& output, std::string* error, int timeoutMilliseconds);
    bool outputOpen() const { return outFd_ >= 0; }

    // Exit status once the child has ended; nullopt while it runs.
    std::optional<int> tryWait();
    int wait();  // blocks until the child ends; the raw wait status
    // SIGTERM to the group, up to `graceSeconds`, then SIGKILL, then reap.
    void stop(double graceSeconds = 1.0);

private:
    ChildProcess() = default;
    pid_t pid_ = -1;
    int inFd_ = -1;
    int outFd_ = -1;
    int errFd_ = -1;
    std::optional<int> status_;
};

struct ProcessRequest {
    SpawnOptions spawn;
    std::optional<std::string> standardInput;  // written then closed
    double timeoutSeconds = 10;
    std::size_t outputLimit = 4 * 1024 * 1024;  // bytes of standard output
    CancellationToken cancellation;
};

struct ProcessResult {
    enum class Outcome { exited, signaled, timedOut, cancelled, outputLimitExceeded, failedToStart };
    Outcome outcome = Outcome::failedToStart;
    int exitStatus = -1;  // with `exited`
    std::string standardOutput;
    std::string standardError;
    std::string startError;  // with `failedToStart`

    bool succeeded() const { return outcome == Outcome::exited && exitStatus == 0; }
};

// Runs a child to completion with a deadline, an output cap and cancellation
// checked between poll slices. Blocking: call it from a worker.
ProcessResult runProcess(const ProcessRequest& request);

// PATH lookup the way a shell would do it; nullopt when nothing executable.
std::optional<std::string> findExecutableInPath(const std::string& name, const std::string& pathVariable);

}  // namespace perchlight
