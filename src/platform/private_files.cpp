#include "platform/private_files.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/failure_log.h"

namespace perchlight {

namespace {
// Says what failed with errno's text, to the caller and to the log.
void setPrivateFileError(std::string* error, const std::string& what, int errorNumber) {
    const std::string message = withErrnoText(what, errorNumber);
    logFailure(FailureArea::platform, message);
    if (error) *error = message;
}
}  // namespace

bool createPrivateFolders(const std::string& path, std::string* error) {
    if (path.empty()) return false;
    std::string partial;
    std::size_t position = 0;
    while (position != std::string::npos) {
        position = path.find('/', position + 1);
        partial = path.substr(0, position);
        if (partial.empty()) continue;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            setPrivateFileError(error, "cannot create " + partial, errno);
            return false;
        }
    }
    struct stat info {};
    const bool found = ::stat(path.c_str(), &info) == 0;
    if (!found || !S_ISDIR(info.st_mode)) {
        setPrivateFileError(error, path + " is not a folder", found ? ENOTDIR : errno);
        return false;
    }
    return true;
}

bool writePrivateFileAtomically(const std::string& path, std::string_view contents, std::string* error,
                                const std::function<bool()>& beforeRename) {
    return writeFileAtomically(path, contents, 0600, error, beforeRename);
}

bool writeFileAtomically(const std::string& path, std::string_view contents, unsigned mode, std::string* error,
                         const std::function<bool()>& beforeRename) {
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    std::string temporary = folder + "/.perchlight-XXXXXX";
    const int fd = ::mkstemp(temporary.data());  // mkstemp creates 0600
    if (fd < 0) {
        setPrivateFileError(error, "cannot create a file in " + folder, errno);
        return false;
    }
    // The step that failed and its errno, taken before anything else can
    // change errno.
    const char* failedStep = nullptr;
    int failedErrno = 0;
    const auto fail = [&](const char* step, int errorNumber) {
        if (!failedStep) failedStep = step, failedErrno = errorNumber;
    };
    if (::fchmod(fd, static_cast<mode_t>(mode & 07777)) != 0) fail("cannot set its mode", errno);
    std::size_t written = 0;
    while (!failedStep && written < contents.size()) {
        const ssize_t n = ::write(fd, contents.data() + written, contents.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail("cannot write it", errno);
        else if (n == 0) fail("cannot write it", EIO);
        else written += static_cast<std::size_t>(n);
    }
    if (!failedStep && ::fsync(fd) != 0) fail("cannot flush it", errno);
    if (::close(fd) != 0) fail("cannot close it", errno);
    const bool refused = !failedStep && beforeRename && !beforeRename();
    if (!failedStep && !refused && ::rename(temporary.c_str(), path.c_str()) != 0) fail("cannot rename it", errno);
    if (failedStep || refused) ::unlink(temporary.c_str());
    if (refused) {
        // The caller's own check: it says why.
        if (error) *error = "not written: " + path + " changed meanwhile";
        logFailureDetail(FailureArea::platform, "not written: " + path + " changed meanwhile");
        return false;
    }
    if (failedStep) {
        setPrivateFileError(error, "cannot write " + path + " (" + failedStep + ")", failedErrno);
        return false;
    }
    return true;
}

bool readFileLimited(const std::string& path, std::size_t limit, std::string& contents) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    contents.clear();
    char buffer[65536];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) { ok = false; break; }
        if (n == 0) break;
        if (contents.size() + static_cast<std::size_t>(n) > limit) { ok = false; break; }
        contents.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return ok;
}

}  // namespace perchlight
