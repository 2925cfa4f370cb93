#include "usage/cli_process.h"

#include <cerrno>
#include <csignal>
#include <ctime>

#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>

#include <nlohmann/json.hpp>

#include "usage/usage_decoding.h"

namespace perchlight {

namespace {

// Blocks SIGPIPE on this thread for one write and swallows the one that a
// write to a closed pipe raised, so such a write fails with EPIPE instead of
// ending the process (Linux has no per-descriptor "no SIGPIPE" flag).
class ScopedSigpipeBlock {
public:
    ScopedSigpipeBlock() {
        sigemptyset(&pipeSet_);
        sigaddset(&pipeSet_, SIGPIPE);
        ::pthread_sigmask(SIG_BLOCK, &pipeSet_, &previous_);
        sigset_t pending;
        ::sigpending(&pending);
        wasPending_ = sigismember(&pending, SIGPIPE) == 1;
    }
    ~ScopedSigpipeBlock() {
        if (!wasPending_) {
            sigset_t pending;
            ::sigpending(&pending);
            if (sigismember(&pending, SIGPIPE) == 1) {
                const timespec zero{0, 0};
                ::sigtimedwait(&pipeSet_, nullptr, &zero);
            }
        }
        ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }

private:
    sigset_t pipeSet_{};
    sigset_t previous_{};
    bool wasPending_ = false;
};

}  // namespace

CLIProcess::CLIProcess(double timeoutSeconds, UsageCancellation cancellation)
    : deadline_(std::chrono::steady_clock::now() +
                std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(timeoutSeconds))),
      cancellation_(std::move(cancellation)) {}

CLIProcess::~CLIProcess() { stop(); }

double CLIProcess::secondsLeft() const {
    return std::chrono::duration<double>(deadline_ - std::chrono::steady_clock::now()).count();
}

void CLIProcess::launch(const std::string& executable, const std::vector<std::string>& arguments,
                        const std::optional<ToolEnvironment>& environment, const std::string& directory) {
    checkCancellation(cancellation_);
    SpawnOptions options;
    options.executable = executable;
    options.arguments = arguments;
    if (environment) options.environment = environmentEntries(*environment);
    options.workingDirectory = directory.empty() ? "/" : directory;
    options.pipeStandardInput = true;
    options.pipeStandardError = false;
    std::string error;
    // A bare name would be looked up in PATH by the runner; callers pass the
    // path they found, so insist on one.
    if (executable.empty() || executable[0] != '/') throw CLILaunchError("not an absolute path: " + executable);
    child_ = ChildProcess::spawn(options, &error);
    if (!child_) throw CLILaunchError(error);
}

void CLIProcess::write(std::string_view bytes) {
    if (!child_) throw CLIWriteError("the tool is not running");
    bool written = false;
    {
        ScopedSigpipeBlock block;
        written = child_->writeInput(bytes, std::max(0.0, secondsLeft()));
    }
    if (!written) throw CLIWriteError("the tool stopped reading its input");
}

void CLIProcess::closeInput() {
    if (child_ && !feeder_.joinable()) child_->closeInput();
}

void CLIProcess::feedInputAndClose(std::string bytes) {
    if (!child_ || feeder_.joinable()) return;
    ChildProcess* child = child_.get();
    const double timeout = std::max(0.0, secondsLeft());
    feeder_ = std::thread([child, bytes = std::move(bytes), timeout] {
        {
            ScopedSigpipeBlock block;
            child->writeInput(bytes, timeout);
        }
        child->closeInput();
    });
}

bool CLIProcess::readAvailable() {
    checkCancellation(cancellation_);
    const double left = secondsLeft();
    if (left <= 0) throw AIUsageFailure(AIUsageError::Kind::timedOut);
    if (!child_ || outputEnded_) return false;
    const int slice = static_cast<int>(std::min(left, 0.1) * 1000) + 1;
    switch (child_->readSome(pending_, nullptr, slice)) {
    case ChildProcess::ReadResult::data:
        if (pending_.size() > outputLimit) throw AIUsageFailure(AIUsageError::Kind::invalidReply);
        return true;
    case ChildProcess::ReadResult::timeout: return true;
    case ChildProcess::ReadResult::endOfFile: outputEnded_ = true; return false;
    case ChildProcess::ReadResult::error: break;
    }
    throw AIUsageFailure(AIUsageError::Kind::invalidReply);
}

std::string CLIProcess::response(long long id) {
    std::size_t searched = 0;
    for (;;) {
        const auto lineEnd = pending_.find('\n', searched);
        if (lineEnd == std::string::npos) {
            searched = pending_.size();
            if (!readAvailable()) throw AIUsageFailure(AIUsageError::Kind::invalidReply);
            continue;
        }
        const std::string line = pending_.substr(0, lineEnd);
        pending_.erase(0, lineEnd + 1);
        searched = 0;
        nlohmann::json message;
        try {
            message = AIUsageDecoding::object(line);
        } catch (const std::exception&) {
            continue;  // log lines, blank lines, arrays
        }
        const auto found = message.find("id");
        const bool matches = found != message.end() && found->is_number_integer() && found->get<long long>() == id;
        if (!matches) continue;
        if (message.contains("error")) throw AIUsageFailure(AIUsageError::Kind::invalidReply);
        const auto result = message.find("result");
        if (result == message.end() || !(result->is_object() || result->is_array()))
            throw AIUsageFailure(AIUsageError::Kind::invalidReply);
        return result->dump();
    }
}

bool CLIProcess::leaderHasExited() const {
    siginfo_t info{};
    // WNOWAIT leaves the exited child unreaped, so its process group id stays
    // reserved and stop() can still signal what is left of the group.
    return ::waitid(P_PID, static_cast<id_t>(child_->pid()), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == child_->pid();
}

void CLIProcess::waitForExit() {
    if (!child_) return;
    while (!leaderHasExited()) {
        if (cancellation_.isCancelled()) {
            stop();
            throw AIUsageFailure(AIUsageError::Kind::cancelled);
        }
        if (secondsLeft() <= 0) {
            stop();
            throw AIUsageFailure(AIUsageError::Kind::timedOut);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void CLIProcess::stop() {
    if (child_) {
        const pid_t group = child_->pid();
        if (!leaderHasExited()) {
            ::kill(-group, SIGTERM);
            const auto start = std::chrono::steady_clock::now();
            while (!leaderHasExited() &&
                   std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < stopGraceSeconds)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ::kill(-group, SIGKILL);
        } else if (!outputEnded_) {
            // The tool has exited but something it started still holds its
            // output open (Node tools leave such children): end the group.
            ::kill(-group, SIGKILL);
        }
        child_->wait();
    }
    if (feeder_.joinable()) feeder_.join();
    child_.reset();  // closes the remaining pipe ends
}

std::string runOneShot(const std::string& executable, const std::vector<std::string>& arguments,
                       const std::optional<ToolEnvironment>& environment, double timeoutSeconds,
                       const UsageCancellation& cancellation) {
    CLIProcess process(timeoutSeconds, cancellation);
    process.launch(executable, arguments, environment);
    process.closeInput();
    while (process.readAvailable()) {
    }
    process.waitForExit();
    std::string output = process.pending();
    process.stop();
    return output;
}

}  // namespace perchlight
