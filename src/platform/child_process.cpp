/*
 * Starts programs with posix_spawn, each leading its own process group, talks to them over
 * non-blocking pipes and ends them together with their group. `spawn` hands out the object that
 * owns the pid and the parent's pipe ends; its exit is first observed without reaping, so that the
 * pid keeps naming this child until the code chooses to reap it. `stop`, which the destructor also
 * calls, signals the group and reaps the leader. `runProcess` strings these together under one
 * deadline: start, write the input, close it, read until the output ends, wait for the exit, stop
 * the group.
 */
#include "platform/child_process.h"

#include <cerrno>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/failure_log.h"

extern char** environ;

namespace perchlight {

namespace {

// Setting -1 makes a second close harmless, and the other methods read -1 as "this end is closed".
void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Close-on-exec keeps these descriptors out of other programs started meanwhile; a stray copy of a
// write end would hold back the end of file. The dup2 copies made for the child do not carry the
// flag.
bool makePipe(int fds[2]) { return ::pipe2(fds, O_CLOEXEC) == 0; }

// The result points into the strings' own buffers, so the vector must outlive it and stay
// unchanged. The closing null is what ends argv and envp for posix_spawn.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    out.reserve(strings.size() + 1);
    for (auto& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

std::optional<std::string> findExecutableInPath(const std::string& name, const std::string& pathVariable) {
    if (name.empty()) return std::nullopt;
    // A name with a slash is a path already and skips the search, as in a shell.
    if (name.find('/') != std::string::npos) {
        if (::access(name.c_str(), X_OK) == 0) return name;
        return std::nullopt;
    }
    std::size_t start = 0;
    // `<=` lets a trailing colon yield one last empty part: "/bin:" tries /bin, then the current
    // folder. An empty variable likewise means just the current folder.
    while (start <= pathVariable.size()) {
        const auto end = pathVariable.find(':', start);
        const std::string part = pathVariable.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const std::string folder = part.empty() ? std::string(".") : part;
        const std::string candidate = folder + "/" + name;
        struct stat info {};
        // The regular-file check matters because X_OK also succeeds for a folder that may be
        // entered.
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return std::nullopt;
}

std::unique_ptr<ChildProcess> ChildProcess::spawn(const SpawnOptions& options, std::string* error) {
    std::string path = options.executable;
    // posix_spawn does no PATH search of its own, so a bare name is resolved here. The child's own
    // PATH is preferred, the last entry if it has several; without one, this process's PATH is
    // used.
    if (path.find('/') == std::string::npos) {
        const char* pathVariable = ::getenv("PATH");
        if (options.environment) {
            for (const auto& entry : *options.environment)
                if (entry.rfind("PATH=", 0) == 0) pathVariable = entry.c_str() + 5;
        }
        auto found = findExecutableInPath(path, pathVariable ? pathVariable : "/usr/bin:/bin");
        if (!found) {
            // Many programs are optional (a sound player, a CLI): a detail.
            logFailureDetail(FailureArea::platform, "cannot start " + options.executable + ": not found in PATH");
            if (error) *error = "not found: " + options.executable;
            return nullptr;
        }
        path = *found;
    }

    // Starting at -1 lets `closeAll` run at any point, including when only some of the pipes were
    // made.
    int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
    auto closeAll = [&] {
        for (int* p : {in, out, err}) {
            closeFd(p[0]);
            closeFd(p[1]);
        }
    };
    if ((options.pipeStandardInput && !makePipe(in)) || !makePipe(out) ||
        (options.pipeStandardError && !makePipe(err))) {
        // errno is turned into text first, because logging and closing may overwrite it.
        const std::string message = withErrnoText("pipe", errno);
        logFailure(FailureArea::platform, "cannot start " + options.executable + ": " + message);
        if (error) *error = message;
        closeAll();
        return nullptr;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Without a pipe the child reads from /dev/null and meets end of file at once, instead of
    // sharing this process's input.
    if (options.pipeStandardInput) posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    else posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // Standard error has three destinations: the pipe, this process's own stream when shared (no
    // action needed, it is inherited), or /dev/null.
    if (options.pipeStandardError) posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    else if (!options.sharesStandardError) posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The change of folder happens in the child, so this process's own working directory stays as
    // it is.
    if (!options.workingDirectory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options.workingDirectory.c_str());

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Ignored signals and the signal mask survive exec. Without this reset the child would inherit
    // an ignored SIGPIPE, and a blocked SIGTERM would leave `stop` waiting out its grace period.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGINT);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setpgroup(&attributes, 0);  // own group, so stop reaches its children
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    // argv[0] keeps the name as the caller gave it; only `path` holds the resolved file.
    std::vector<std::string> argv{options.executable};
    argv.insert(argv.end(), options.arguments.begin(), options.arguments.end());
    auto argvPointers = pointers(argv);
    // posix_spawn wants pointers to non-const characters, hence the copy. An environment that is
    // given replaces the inherited one entirely, even when it is empty.
    std::vector<std::string> envCopy = options.environment.value_or(std::vector<std::string>{});
    auto envPointers = pointers(envCopy);

    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, path.c_str(), &actions, &attributes, argvPointers.data(),
                                 options.environment ? envPointers.data() : environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // posix_spawn returns its error number rather than setting errno, so `rc` is what gets
    // described.
    if (rc != 0) {
        const std::string message = withErrnoText(path, rc);
        logFailure(FailureArea::platform, "cannot start " + message);
        if (error) *error = message;
        closeAll();
        return nullptr;
    }

    std::unique_ptr<ChildProcess> child(new ChildProcess());
    child->pid_ = pid;
    // The child's ends must be closed here. While this process held out[1], `readSome` would never
    // see end of file, and while it held in[0], writing to a dead child would not fail.
    closeFd(in[0]);
    closeFd(out[1]);
    closeFd(err[1]);
    child->inFd_ = in[1];
    child->outFd_ = out[0];
    child->errFd_ = err[0];
    // While the leader is not reaped its id cannot be reused, so the
    // descriptor names this child. Kernels before 5.3 have none: waits then
    // check the exit in short pauses.
    child->exitFd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    // `writeInput` and `writeInputNow` rely on EAGAIN to notice a full pipe; a blocking write
    // would ignore their limits. The child's ends are separate open files and stay blocking.
    for (int fd : {child->inFd_, child->outFd_, child->errFd_})
        if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return child;
}

ChildProcess::~ChildProcess() {
    // Stopping comes before the descriptors are closed, so the group gets half a second to end on
    // SIGTERM.
    stop(0.5);
    closeFd(inFd_);
    closeFd(outFd_);
    closeFd(errFd_);
    closeFd(exitFd_);
}

// True means that the pipe took all the bytes, not that the child has read them; after false a
// part may have been written. The time limit is looked at only when the pipe accepts nothing more,
// and empty data succeeds even with the input closed.
bool ChildProcess::writeInput(std::string_view data, double timeoutSeconds) {
    const auto start = std::chrono::steady_clock::now();
    std::size_t written = 0;
    while (written < data.size()) {
        if (inFd_ < 0) return false;
        const ssize_t n = ::write(inFd_, data.data() + written, data.size() - written);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return false;
        const double left = timeoutSeconds - secondsSince(start);
        if (left <= 0) return false;
        // Waits in slices of at most 101 ms; the added millisecond keeps a tiny remainder from
        // becoming a zero wait and a busy loop. The poll result can be ignored because the next
        // write reports the real state.
        pollfd p{inFd_, POLLOUT, 0};
        ::poll(&p, 1, static_cast<int>(std::min(left, 0.1) * 1000) + 1);
    }
    return true;
}

// Never waits: it returns how many bytes the pipe took, and the caller has to keep the rest for
// later. With the input closed that is 0.
std::size_t ChildProcess::writeInputNow(std::string_view data) {
    std::size_t written = 0;
    while (written < data.size() && inFd_ >= 0) {
        const ssize_t n = ::write(inFd_, data.data() + written, data.size() - written);
        if (n > 0) written += static_cast<std::size_t>(n);
        else if (n < 0 && errno == EINTR) continue;
        else break;  // the pipe is full, or nobody reads it any more
    }
    return written;
}

// The child sees end of file once it has read what is still in the pipe.
void ChildProcess::closeInput() { closeFd(inFd_); }

// Makes one poll and at most one read from each stream. Only standard output counts as `data`: a
// call that received nothing but standard error appends it and still returns `timeout`, so callers
// loop on `outputOpen` and keep their own deadline.
ChildProcess::ReadResult ChildProcess::readSome(std::string& output, std::string* error, int timeoutMilliseconds,
                                                std::size_t chunk, int wakeFd) {
    if (outFd_ < 0) return ReadResult::endOfFile;
    pollfd fds[3];
    nfds_t count = 0;
    fds[count++] = {outFd_, POLLIN, 0};
    const int errIndex = errFd_ >= 0 ? static_cast<int>(count) : -1;
    if (errFd_ >= 0) fds[count++] = {errFd_, POLLIN, 0};
    const int wakeIndex = wakeFd >= 0 ? static_cast<int>(count) : -1;
    if (wakeFd >= 0) fds[count++] = {wakeFd, POLLIN, 0};
    const int ready = ::poll(fds, count, timeoutMilliseconds);
    // An interrupted poll is reported as a timeout, which sends the caller back to its own checks.
    if (ready < 0) return errno == EINTR ? ReadResult::timeout : ReadResult::error;
    if (ready == 0) return ReadResult::timeout;
    // The wake descriptor goes first and is not drained here; pending output stays in the pipes
    // for the next call.
    if (wakeIndex >= 0 && fds[wakeIndex].revents) return ReadResult::woken;
    char buffer[defaultReadChunk];
    // `chunk` must be at least 1: a read of zero bytes returns 0, which below means end of file.
    const std::size_t size = std::min(chunk, sizeof buffer);
    // Tests for any event, since a closed pipe with nothing left reports POLLHUP without POLLIN.
    // The read then returns 0 and the descriptor leaves later polls.
    if (errIndex >= 0 && fds[errIndex].revents) {
        const ssize_t n = ::read(errFd_, buffer, size);
        if (n > 0 && error) error->append(buffer, static_cast<std::size_t>(n));
        if (n == 0) closeFd(errFd_);
    }
    if (fds[0].revents) {
        const ssize_t n = ::read(outFd_, buffer, size);
        if (n > 0) {
            output.append(buffer, static_cast<std::size_t>(n));
            return ReadResult::data;
        }
        if (n == 0) {
            closeFd(outFd_);
            return ReadResult::endOfFile;
        }
        if (errno != EAGAIN && errno != EINTR) return ReadResult::error;
    }
    return ReadResult::timeout;
}

namespace {

// The wait status waitpid() would give for what waitid() observed.
int waitStatus(const siginfo_t& info) {
    // An exit with 3 becomes 3 << 8 = 768, a kill by signal 9 stays 9, and signal 11 with a core
    // dump becomes 11 | 128 = 139, so the usual W... macros can take these values apart.
    switch (info.si_code) {
    case CLD_EXITED: return (info.si_status & 0xff) << 8;
    case CLD_DUMPED: return (info.si_status & 0x7f) | 0x80;
    default: return info.si_status & 0x7f;
    }
}

}  // namespace

// WNOWAIT leaves the ended leader as a zombie, which keeps its pid and group id from being reused
// while `stop` may still signal them. The status is remembered, so later calls answer even after
// the reaping.
std::optional<int> ChildProcess::tryWait() {
    if (status_ || reaped_) return status_;
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0) {
        // With WNOHANG the call also succeeds when nothing has ended; `si_pid` then stays 0.
        if (info.si_pid == pid_) status_ = waitStatus(info);
    } else if (errno == ECHILD) {
        reaped_ = true;  // reaped elsewhere: it has ended, how is not known
        status_ = -1;
    }
    return status_;
}

int ChildProcess::wait() {
    while (!tryWait()) {
        siginfo_t info{};
        // Blocks until the leader ends, without reaping it, and leaves recording the status to
        // `tryWait`. The pause is for unexpected errors only, so that they do not spin the loop.
        if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) != 0 && errno != EINTR &&
            errno != ECHILD)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return *status_;
}

// Returns nothing when the time runs out. A zero or negative timeout checks once and does not
// wait.
std::optional<int> ChildProcess::waitFor(int timeoutMilliseconds) {
    const auto start = std::chrono::steady_clock::now();
    while (!tryWait()) {
        const int left = timeoutMilliseconds - static_cast<int>(secondsSince(start) * 1000);
        if (left <= 0) break;
        if (exitFd_ >= 0) {
            // The process descriptor turns readable at the exit, so this wakes at once. If the
            // poll itself fails, the descriptor is given up and the loop goes on with pauses of at
            // most 2 ms.
            pollfd exit{exitFd_, POLLIN, 0};
            if (::poll(&exit, 1, left) < 0 && errno != EINTR) closeFd(exitFd_);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(left, 2)));
        }
    }
    return status_;
}

// Zombies (Z) and dead entries (X) do not count, nor does `except`. The answer is also false when
// /proc cannot be opened.
bool processGroupHasMembers(pid_t group, pid_t except) {
    DIR* proc = ::opendir("/proc");
    if (!proc) return false;
    bool found = false;
    char path[64];
    char text[512];
    while (!found) {
        const dirent* entry = ::readdir(proc);
        if (!entry) break;
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        // Leaves only names that are numbers throughout: "self" parses as 0, and trailing letters
        // fail the end check.
        if (pid <= 0 || *end != '\0' || pid == except) continue;
        std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        // A process may end between the listing and this open; it is then simply no member.
        if (fd < 0) continue;
        const ssize_t n = ::read(fd, text, sizeof text - 1);
        ::close(fd);
        if (n <= 0) continue;
        text[n] = '\0';
        // "pid (name) state ppid pgrp ...": the name may hold anything, so
        // read from its last closing parenthesis.
        const char* afterName = std::strrchr(text, ')');
        // For "42 (a) b) S 1 40 40" the text after the last parenthesis gives state S, parent 1
        // and group 40.
        char state = 0;
        long parent = 0, processGroup = 0;
        if (afterName && std::sscanf(afterName + 1, " %c %ld %ld", &state, &parent, &processGroup) == 3)
            found = processGroup == group && state != 'Z' && state != 'X';
    }
    ::closedir(proc);
    return found;
}

void ChildProcess::reapExitedLeader() {
    // `tryWait` must run before the waitpid below: it stores the status, which cannot be asked for
    // again once the leader is reaped.
    if (reaped_ || !tryWait()) return;
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
    reaped_ = true;
}

// Once the leader has exited it is reaped, so that a signal 0 to the group
// tells at once whether anything else of it is left: nearly always nothing,
// and a child's exit then costs no look through /proc. The group's id stays
// taken while any member lives, so it still names only this group. The
// probe counts zombies too (a member killed a moment ago, not yet reaped by
// its new parent); only then is /proc read to look past them.
bool ChildProcess::groupHasLiveMembers() {
    // A leader that still runs is itself a live member, so nothing further needs checking.
    if (!tryWait()) return true;
    reapExitedLeader();
    if (::kill(-pid_, 0) != 0 && errno == ESRCH) return false;
    return processGroupHasMembers(pid_, pid_);
}

void ChildProcess::stop(double graceSeconds) {
    // Runs its course once; later calls, the destructor's among them, return here. The pid check
    // matters because kill with a group of 0 would signal this process's own group.
    if (stopped_ || pid_ <= 0) return;
    stopped_ = true;
    if (groupHasLiveMembers()) {
        ::kill(-pid_, SIGTERM);
        const auto start = std::chrono::steady_clock::now();
        // Looks every 10 ms, so a group that ends quickly does not cost the whole grace period.
        while (groupHasLiveMembers() && secondsSince(start) < graceSeconds)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (groupHasLiveMembers()) {
            ::kill(-pid_, SIGKILL);
            // A killed process ends as soon as the kernel gets to it; wait
            // for that, so that nothing of the group is left when stop returns.
            const auto killed = std::chrono::steady_clock::now();
            while (groupHasLiveMembers() && secondsSince(killed) < 1.0)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // A group found empty has had its leader reaped already. This is reached with a leader that
    // outlasted even the second after SIGKILL, and the wait for it has no time limit.
    if (!reaped_) {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
        if (!status_) status_ = status;
        reaped_ = true;
    }
}

ProcessResult runProcess(const ProcessRequest& request) {
    ProcessResult result;
    SpawnOptions options = request.spawn;
    // Input to send needs a pipe even if the caller did not ask for one. A pipe asked for without
    // input is closed below, giving the child an empty input.
    options.pipeStandardInput = options.pipeStandardInput || request.standardInput.has_value();
    // The deadline includes the time the start itself takes.
    const auto start = std::chrono::steady_clock::now();
    auto child = ChildProcess::spawn(options, &result.startError);
    if (!child) {
        result.outcome = ProcessResult::Outcome::failedToStart;
        return result;
    }
    if (request.standardInput) {
        // A child that exits without reading gives EPIPE (SIGPIPE is ignored
        // process-wide); its output still counts.
        child->writeInput(*request.standardInput, request.timeoutSeconds);
    }
    child->closeInput();

    const std::string& program = options.executable;
    // The early ways out share this: the group is stopped first, and the output gathered so far is
    // still returned.
    auto finish = [&](ProcessResult::Outcome outcome) {
        child->stop(request.stopGraceSeconds);
        result.outcome = outcome;
        if (outcome == ProcessResult::Outcome::timedOut)
            logFailureDetail(FailureArea::platform, program + " stopped: no end within its time limit");
        else if (outcome == ProcessResult::Outcome::outputLimitExceeded)
            logFailureDetail(FailureArea::platform, program + " stopped: its output passed the limit");
        return result;
    };
    // Ends when the output closes, not when the leader exits: a descendant that inherited standard
    // output keeps the loop going, up to the deadline.
    while (child->outputOpen()) {
        if (request.cancellation.isCancelled()) return finish(ProcessResult::Outcome::cancelled);
        const double left = request.timeoutSeconds - secondsSince(start);
        if (left <= 0) return finish(ProcessResult::Outcome::timedOut);
        // The slice bounds how long a cancellation goes unnoticed. Rounding up turns a remainder
        // of 0.4 ms into 1 ms, where 0 would make the loop spin.
        const int slice = static_cast<int>(std::ceil(std::min(left, request.waitSliceSeconds) * 1000));
        const auto read =
            child->readSome(result.standardOutput, options.pipeStandardError ? &result.standardError : nullptr, slice,
                            request.readChunk);
        // A failed read is no outcome of its own: the run goes on to wait for the exit and reports
        // that.
        if (read == ChildProcess::ReadResult::error) {
            logFailureDetail(FailureArea::platform, withErrnoText("reading " + program + "'s output", errno));
            break;
        }
        // Checked after appending, so the text may briefly pass the limit by one read: with a
        // limit of 1000, 990 held and 50 read, 1040 is cut to 1000. Exactly 1000 is still allowed,
        // and standard error is not counted.
        if (result.standardOutput.size() > request.outputLimit) {
            result.standardOutput.resize(request.outputLimit);
            return finish(ProcessResult::Outcome::outputLimitExceeded);
        }
    }
    // Output closed: wait for the exit within what is left of the deadline.
    while (!child->tryWait()) {
        if (request.cancellation.isCancelled()) return finish(ProcessResult::Outcome::cancelled);
        const double left = request.timeoutSeconds - secondsSince(start);
        if (left <= 0) return finish(ProcessResult::Outcome::timedOut);
        child->waitFor(static_cast<int>(std::ceil(std::min(left, request.exitCheckSeconds) * 1000)));
    }
    // The loop above ended because the status is known, so this returns the remembered value.
    const int status = *child->tryWait();
    // Whatever the leader left behind in its group ends with the run.
    child->stop(request.stopGraceSeconds);
    if (WIFEXITED(status)) {
        result.outcome = ProcessResult::Outcome::exited;
        result.exitStatus = WEXITSTATUS(status);
        if (result.exitStatus != 0)
            logFailureDetail(FailureArea::platform,
                             program + " exited with status " + std::to_string(result.exitStatus));
    } else {
        // An end whose status is unknown (-1 from `tryWait`) lands here too; WIFSIGNALED is false
        // for it, so no signal is logged.
        result.outcome = ProcessResult::Outcome::signaled;
        if (WIFSIGNALED(status))
            logFailureDetail(FailureArea::platform, program + " ended by signal " + std::to_string(WTERMSIG(status)));
    }
    return result;
}

}  // namespace perchlight
