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
    std::string executable;  // absolute path, or a name looked up in PATH
    std::vector<std::string> arguments;  // without argv[0]
    // The whole environment as "NAME=value"; nullopt inherits ours.
    std::optional<std::vector<std::string>> environment;
    std::string workingDirectory;  // empty keeps ours
    bool pipeStandardInput = false;  // else /dev/null
    bool pipeStandardError = false;  // else /dev/null
    // Without a pipe, the child writes its errors where ours go (a helper
    // program whose log a user running the app from a terminal should see).
    bool sharesStandardError = false;
};

// A started child in its own process group with non-blocking pipes.
//
// The child is observed without being reaped until stop(): while its zombie
// stays, its process id (the group's id) cannot be handed to another process,
// so signalling the group can never reach a stranger.
class ChildProcess {
public:
    enum class ReadResult { data, timeout, woken, endOfFile, error };

    static constexpr std::size_t defaultReadChunk = 65536;

    static std::unique_ptr<ChildProcess> spawn(const SpawnOptions& options, std::string* error = nullptr);
    ~ChildProcess();  // stop(0.5) unless stopped already
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }

    // Writes all of `data` to standard input, waiting at most `timeoutSeconds`.
    bool writeInput(std::string_view data, double timeoutSeconds);
    // Writes what standard input takes now, without waiting; how much that was.
    std::size_t writeInputNow(std::string_view data);
    void closeInput();

    // Waits up to `timeoutMilliseconds` (-1: no limit) for output and appends
    // at most `chunk` bytes of what came. Standard error (when piped) is
    // appended to `error`. A readable `wakeFd` ends the wait with `woken`
    // (it is not read here).
    ReadResult readSome(std::string& output, std::string* error, int timeoutMilliseconds,
                        std::size_t chunk = defaultReadChunk, int wakeFd = -1);
    bool outputOpen() const { return outFd_ >= 0; }

    // The leader's raw wait status once it has exited; nullopt while it runs.
    // Does not reap it.
    std::optional<int> tryWait();
    int wait();  // blocks until the leader has exited; the raw wait status
    // Waits up to `timeoutMilliseconds` for the leader to exit, woken by the
    // exit itself; its raw wait status, or nullopt while it still runs.
    std::optional<int> waitFor(int timeoutMilliseconds);
    // Ends the whole group, even when the leader has exited already and only
    // what it started lives on: SIGTERM to the group, up to `graceSeconds`
    // for every member to end, then SIGKILL; then reaps the leader. Runs
    // again harmlessly.
    void stop(double graceSeconds = 1.0);

private:
    ChildProcess() = default;
    bool groupHasLiveMembers();
    void reapExitedLeader();
    pid_t pid_ = -1;
    int exitFd_ = -1;  // a pidfd of the leader, readable once it has exited; -1 without one
    int inFd_ = -1;
    int outFd_ = -1;
    int errFd_ = -1;
    std::optional<int> status_;
    bool reaped_ = false;  // by stop(), or by someone else behind our back
    bool stopped_ = false;
};

// Whether a process other than `except` that is not a zombie belongs to
// process group `group` (read from /proc).
bool processGroupHasMembers(pid_t group, pid_t except = -1);

struct ProcessRequest {
    SpawnOptions spawn;
    std::optional<std::string> standardInput;  // written then closed
    double timeoutSeconds = 10;  // counted from just before the start
    double stopGraceSeconds = 1.0;  // between SIGTERM and SIGKILL to the group
    std::size_t outputLimit = 4 * 1024 * 1024;  // bytes of standard output
    std::size_t readChunk = ChildProcess::defaultReadChunk;
    CancellationToken cancellation;
    // How long one wait for output, and once the output has ended one wait
    // for the exit, may last: a cancellation is seen within it. The exit
    // itself ends the wait at once.
    double waitSliceSeconds = 0.1;
    double exitCheckSeconds = 0.1;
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
// checked between poll slices; the child's whole group is ended on every way
// out, so nothing it started outlives the run. Blocking: call it from a worker.
ProcessResult runProcess(const ProcessRequest& request);

// PATH lookup the way a shell would do it; nullopt when nothing executable.
std::optional<std::string> findExecutableInPath(const std::string& name, const std::string& pathVariable);

}  // namespace perchlight
