#include "platform/private_files.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace perchlight {

namespace {
void setError(std::string* error, const std::string& what) {
    if (error) *error = what + ": " + std::strerror(errno);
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
            setError(error, "cannot create " + partial);
            return false;
        }
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        setError(error, path + " is not a folder");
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
        setError(error, "cannot create a file in " + folder);
        return false;
    }
    bool ok = ::fchmod(fd, static_cast<mode_t>(mode & 07777)) == 0;
    std::size_t written = 0;
    while (ok && written < contents.size()) {
        const ssize_t n = ::write(fd, contents.data() + written, contents.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false; else written += static_cast<std::size_t>(n);
    }
    if (ok) ok = ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (ok && beforeRename) ok = beforeRename();
    if (ok) ok = ::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        setError(error, "cannot write " + path);
        ::unlink(temporary.c_str());
    }
    return ok;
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
