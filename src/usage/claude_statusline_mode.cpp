/*
 * Runs as a short-lived helper that takes a status update as input and prints text for the status
 * line. The arguments are checked first, then the input is read up to a limit, the account's
 * manifest is loaded, and a due refresh stores a new usage reading before any output is made. The
 * output comes from the user's former command when the manifest holds one, otherwise from the
 * usage windows in the input. Runs share nothing in memory: the modification times of the usage
 * and refresh files tell the next run whether to refresh.
 */
#include "usage/claude_statusline_mode.h"

#include <cerrno>
#include <cmath>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "core/outside_json.h"
#include "usage/cli_process.h"
#include "usage/usage_decoding.h"

namespace perchlight {

namespace {

// 022 masks the write bits of group and others: 0644 passes, 0664 does not. Read permission for
// others is accepted.
bool isPrivateToUs(const struct stat& info) { return info.st_uid == ::geteuid() && (info.st_mode & 022) == 0; }

// The manifest names the command this process runs through /bin/sh, so it is
// read only from a file that nobody else could have written.
std::optional<ClaudeUsageBridge::Manifest> readTrustedManifest(const ClaudeUsageBridge& bridge, const Uuid& id) {
    // The folder counts as much as the file: whoever can write in it could put another file under
    // the manifest's name.
    if (!isPrivateFolder(bridge.root)) return std::nullopt;
    // O_NOFOLLOW refuses a symbolic link as the last path component. The checks below use this
    // descriptor, so the file examined is the file read.
    const int fd = ::open(bridge.manifestPath(id).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string bytes;
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && isPrivateToUs(info) &&
              info.st_size <= static_cast<off_t>(ClaudeUsageBridge::fileSizeLimit);
    char buffer[16384];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
        // Checked again on each chunk because the file can grow after fstat.
        ok = bytes.size() <= ClaudeUsageBridge::fileSizeLimit;
    }
    ::close(fd);
    if (!ok) return std::nullopt;
    try {
        auto manifest = outside_json::parse(bytes).get<ClaudeUsageBridge::Manifest>();
        // A manifest copied or renamed to another account's file name is refused here.
        if (manifest.account.id != id || manifest.account.provider != AIProvider::claude) return std::nullopt;
        return manifest;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<Date> modificationDate(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return Date::fromUnix(static_cast<double>(info.st_mtim.tv_sec) + info.st_mtim.tv_nsec / 1e9);
}

bool refreshIsDue(const ClaudeUsageBridge& bridge, const Uuid& id, Date now) {
    const auto usage = modificationDate(bridge.usagePath(id));
    const auto marker = modificationDate(bridge.refreshPath(id));
    // The later of the two times counts. With usage at 100 s and the marker at 110 s, a refresh is
    // not due at 120 s (10 elapsed) but is at 125 s. A time 3 s ahead still holds it back; one 10
    // s ahead does not.
    std::optional<Date> last = usage;
    if (marker && (!last || *marker > *last)) last = marker;
    if (!last) return true;
    const double elapsed = now.since(*last);
    return elapsed >= StatusLineMode::refreshInterval || elapsed < -StatusLineMode::futureTolerance;
}

void refresh(const ClaudeUsageBridge& bridge, const AIUsageAccount& account, std::string_view input,
             const StatusLineContext& context) {
    try {
        // Written before the attempt, so that a slow or failing one also counts and the next
        // status updates do not each start the tool again. If the marker cannot be written, the
        // refresh still goes ahead.
        ClaudeUsageBridge::writePrivately("", bridge.refreshPath(account.id));
    } catch (const std::exception&) {}
    const auto tool = UsageCLI::find(AIProvider::claude, context.lookup);
    if (!tool) return;
    try {
        const std::string identity =
            runOneShot(*tool, {"auth", "status", "--json"}, UsageCLI::environment(account, context.environment),
                       StatusLineMode::identityTimeout, UsageCancellation());
        bridge.capture(input, account, identity, context.now());
    } catch (const std::exception&) {
        // The cache keeps its former reading; the marker paces the next try.
    }
}

// Gives nothing for an absent, undecodable, non-string or empty command; the caller then prints
// its own line.
std::optional<std::string> previousCommand(const ClaudeUsageBridge::Manifest& manifest) {
    if (!manifest.previous) return std::nullopt;
    try {
        const auto entry = AIUsageDecoding::object(*manifest.previous);
        const auto command = entry.find("command");
        if (command == entry.end() || !command->is_string() || command->get<std::string>().empty()) return std::nullopt;
        return command->get<std::string>();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string runPreviousCommand(const std::string& command, std::string_view input, double timeLimitSeconds) {
    try {
        CLIProcess process(timeLimitSeconds, UsageCancellation());
        // The user's own status-line command: running it through the shell is
        // the point. It gets Claude Code's environment and working folder.
        process.launch("/bin/sh", {"-c", command}, std::nullopt, ".");
        // Closing the input lets a command that reads to the end, such as cat, finish. The output
        // is drained before the wait, since a child blocked on a full pipe would not exit.
        process.feedInputAndClose(std::string(input));
        while (process.readAvailable()) {}
        process.waitForExit();
        std::string output = process.pending();
        process.stop();
        return output;
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace

bool isPrivateFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && isPrivateToUs(info);
}

std::string statusLineText(std::string_view input, Date now) {
    try {
        const auto snapshot = AIUsageDecoding::claude(input, "", std::nullopt, now);
        std::string line;
        for (const auto& window : snapshot.currentWindows(now)) {
            if (!line.empty()) line += " \u00B7 ";
            // Truncated, not rounded: 99.9 shows as 99%, so 100% appears only once it is reached.
            line += window.title + ": " + std::to_string(static_cast<long long>(std::trunc(window.usedPercent))) + "%";
        }
        return line.empty() ? line : line + "\n";
    } catch (const std::exception&) {
        return {};
    }
}

std::string runStatusLineHelper(const ClaudeUsageBridge& bridge, const Uuid& id, std::string_view input,
                                const StatusLineContext& context) {
    // Input over the limit is dropped whole, as a cut-off piece would not be valid JSON.
    if (input.size() > StatusLineMode::inputLimit) return {};
    const auto manifest = readTrustedManifest(bridge, id);
    if (!manifest) return {};
    // The refresh comes first and does not depend on which kind of output follows; both get the
    // same input bytes.
    if (refreshIsDue(bridge, id, context.now())) refresh(bridge, manifest->account, input, context);
    if (const auto command = previousCommand(*manifest))
        return runPreviousCommand(*command, input, context.previousCommandTimeLimit);
    return statusLineText(input, context.now());
}

bool handleStatusLineCommandLine(const std::vector<std::string>& arguments, int inputFd, int outputFd,
                                 const StatusLineContext& context) {
    if (arguments.size() < 2 || arguments[1] != ClaudeUsageBridge::helperArgument) return false;
    // From here on the helper argument is present, so malformed arguments also return true and no
    // window opens from a status-line call.
    if (arguments.size() != 4) return true;
    const auto id = Uuid::parse(arguments[2]);
    // A relative folder would depend on the working folder of whoever started the helper.
    if (!id || arguments[3].empty() || arguments[3][0] != '/') return true;

    std::string input;
    char buffer[StatusLineMode::readChunk];
    while (input.size() <= StatusLineMode::inputLimit) {
        // Reads at most one byte past the limit, enough to tell that the input is too long. With
        // 1,999,999 bytes held it asks for 2; a total of 2,000,001 ends the loop and is rejected
        // by runStatusLineHelper.
        const std::size_t want = std::min(sizeof buffer, StatusLineMode::inputLimit + 1 - input.size());
        const ssize_t n = ::read(inputFd, buffer, want);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        input.append(buffer, static_cast<std::size_t>(n));
    }

    std::string output;
    try {
        output = runStatusLineHelper(ClaudeUsageBridge{arguments[3]}, *id, input, context);
    } catch (...) {
        output.clear();
    }
    std::size_t written = 0;
    while (written < output.size()) {
        // A pipe may accept only part of the text, so writing goes on from the first byte not yet
        // taken.
        const ssize_t n = ::write(outputFd, output.data() + written, output.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

int runClaudeStatusLineMode(int argc, char** argv) {
    try {
        handleStatusLineCommandLine(std::vector<std::string>(argv, argv + argc));
    } catch (...) {}
    return 0;
}

}  // namespace perchlight
