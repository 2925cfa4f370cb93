#include "usage/cli_process.h"

#include <cerrno>
#include <csignal>
#include <ctime>

#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>

#include <nlohmann/json.hpp>

#include "core/json_numbers.h"
#include "platform/failure_log.h"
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
    : deadline_(std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                       std::chrono::duration<double>(timeoutSeconds))),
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
    // An input the pipe holds (a status line's, nearly always) is written at
    // once: no thread to start for it, which costs more than the write.
    std::size_t written = 0;
    {
        ScopedSigpipeBlock block;
        written = child_->writeInputNow(bytes);
    }
    if (written == bytes.size()) {
        child_->closeInput();
        return;
    }
    bytes.erase(0, written);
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
    switch (child_->readSome(pending_, nullptr, slice, readChunk)) {
    case ChildProcess::ReadResult::data:
        if (pending_.size() > outputLimit) {
            logFailureDetail(FailureArea::usage,
                             "usage tool's output passed " + std::to_string(outputLimit) + " bytes");
            throw AIUsageFailure(AIUsageError::Kind::invalidReply);
        }
        return true;
    case ChildProcess::ReadResult::timeout:
    case ChildProcess::ReadResult::woken: return true;
    case ChildProcess::ReadResult::endOfFile: outputEnded_ = true; return false;
    case ChildProcess::ReadResult::error: break;
    }
    logFailureDetail(FailureArea::usage, withErrnoText("reading the usage tool's output", errno));
    throw AIUsageFailure(AIUsageError::Kind::invalidReply);
}

namespace {

// A JSON-RPC message is an object; anything else on a line (log output,
// blank lines) is passed over without running the JSON reader on it.
bool mayBeObject(std::string_view line) {
    const auto first = line.find_first_not_of(" \t\r");
    return first != std::string_view::npos && line[first] == '{';
}

}  // namespace

std::string CLIProcess::response(long long id) {
    // Lines are taken from `consumed` on and the buffer is compacted once per
    // read, not once per line, so a flood of junk lines costs linear time.
    std::size_t consumed = 0;
    std::size_t searched = 0;
    struct Compaction {
        std::string& pending;
        std::size_t& consumed;
        ~Compaction() { pending.erase(0, consumed); }
    } compaction{pending_, consumed};
    for (;;) {
        const auto lineEnd = pending_.find('\n', searched);
        if (lineEnd == std::string::npos) {
            pending_.erase(0, consumed);
            consumed = 0;
            searched = pending_.size();
            if (!readAvailable()) {
                logFailureDetail(FailureArea::usage, "usage tool ended its output before replying to request " +
                                                         std::to_string(id) + exitText());
                throw AIUsageFailure(AIUsageError::Kind::invalidReply);
            }
            continue;
        }
        const std::string_view line(pending_.data() + consumed, lineEnd - consumed);
        consumed = searched = lineEnd + 1;
        checkCancellation(cancellation_);
        if (secondsLeft() <= 0) throw AIUsageFailure(AIUsageError::Kind::timedOut);
        if (!mayBeObject(line)) continue;
        nlohmann::json message;
        try {
            message = AIUsageDecoding::object(line);
        } catch (const std::exception&) {
            continue;  // not JSON, too deep, or an array
        }
        const auto found = message.find("id");
        const bool matches = found != message.end() && jsonWholeNumber(*found) == id;
        if (!matches) continue;
        if (message.contains("error")) {
            logFailureDetail(
                FailureArea::usage,
                "usage tool replied with an error: " +
                    message["error"].dump(-1, ' ', true, nlohmann::json::error_handler_t::replace).substr(0, 300));
            throw AIUsageFailure(AIUsageError::Kind::invalidReply);
        }
        const auto result = message.find("result");
        if (result == message.end() || !(result->is_object() || result->is_array())) {
            logFailureDetail(FailureArea::usage,
                             "usage tool's reply to request " + std::to_string(id) + " has no result");
            throw AIUsageFailure(AIUsageError::Kind::invalidReply);
        }
        return result->dump();
    }
}

std::string CLIProcess::exitText() const {
    if (!child_) return "";
    const std::optional<int> status = child_->tryWait();
    if (!status || *status < 0) return "";
    if (WIFEXITED(*status)) return " (exit status " + std::to_string(WEXITSTATUS(*status)) + ")";
    if (WIFSIGNALED(*status)) return " (ended by signal " + std::to_string(WTERMSIG(*status)) + ")";
    return "";
}

bool CLIProcess::leaderHasExited() const { return child_->tryWait().has_value(); }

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
        // Woken by the exit itself; the slice bounds how late a cancellation is seen.
        child_->waitFor(static_cast<int>(std::min(secondsLeft(), 0.1) * 1000) + 1);
    }
}

void CLIProcess::stop() {
    // Ends the tool's whole group, also when the tool has exited and only
    // something it started still runs (Node tools leave such children).
    if (child_) child_->stop(stopGraceSeconds);
    if (feeder_.joinable()) feeder_.join();
    child_.reset();  // closes the remaining pipe ends
}

std::string runOneShot(const std::string& executable, const std::vector<std::string>& arguments,
                       const std::optional<ToolEnvironment>& environment, double timeoutSeconds,
                       const UsageCancellation& cancellation) {
    CLIProcess process(timeoutSeconds, cancellation);
    process.launch(executable, arguments, environment);
    process.closeInput();
    while (process.readAvailable()) {}
    process.waitForExit();
    std::string output = process.pending();
    process.stop();
    return output;
}

}  // namespace perchlight
