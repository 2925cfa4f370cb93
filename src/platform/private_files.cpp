/*
 * Makes folders, replaces files through a staged copy, follows links and reads files with a size
 * limit. The folder and writing functions put their failures into words in one shared helper,
 * which takes errno as an argument, so a caller must capture it before anything else can change
 * it. The limited read says nothing itself and returns its outcome. The writers put the new file
 * at the path as given; a caller that wants a symbolic link to survive passes the path through
 * `linkedFilePath` first.
 */
#include "platform/private_files.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/failure_log.h"
#include "platform/file_calls.h"
#include "platform/file_descriptor.h"
#include "platform/staged_file.h"

namespace perchlight {

namespace {
// Says what failed with errno's text: to the caller, who says it where it
// belongs, else to the log.
void setPrivateFileError(std::string* error, const std::string& what, int errorNumber) {
    const std::string message = withErrnoText(what, errorNumber);
    if (error) {
        *error = message;
        logFailureDetail(FailureArea::platform, message);
    } else {
        logFailure(FailureArea::platform, message);
    }
}

// "notes" gives ".", "/notes" gives "/" and "/a/notes" gives "/a", so the result can always be
// opened as a folder.
std::string folderOfPrivateFile(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The step a staged file stopped at, as the message says it.
const char* privateFileStepText(const char* step) {
    if (std::strcmp(step, "mode") == 0) return "cannot set its mode";
    if (std::strcmp(step, "flush") == 0) return "cannot flush it";
    // Any other step counts as writing; the caller handles "create" before it asks.
    return "cannot write it";
}
}  // namespace

bool createPrivateFolders(const std::string& path, std::string* error) {
    if (path.empty()) {
        setPrivateFileError(error, "cannot create a folder without a name", ENOENT);
        return false;
    }
    std::string partial;
    std::size_t position = 0;
    while (position != std::string::npos) {
        // The search starts one past the last slash, so a leading "/" is never tried alone: "/a/b"
        // makes "/a", then, with no slash left, the whole "/a/b".
        position = path.find('/', position + 1);
        partial = path.substr(0, position);
        if (partial.empty()) continue;
        // EEXIST is no failure here even if a plain file has the name; the next level or the check
        // after the loop finds that out. A folder that exists keeps its mode.
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            setPrivateFileError(error, "cannot create " + partial, errno);
            return false;
        }
    }
    // `stat` follows links, so a link to a folder passes as a folder.
    struct stat info {};
    const bool found = ::stat(path.c_str(), &info) == 0;
    if (!found || !S_ISDIR(info.st_mode)) {
        // When `stat` succeeded, errno says nothing about this failure, so ENOTDIR is given
        // instead.
        setPrivateFileError(error, path + " is not a folder", found ? ENOTDIR : errno);
        return false;
    }
    return true;
}

bool writePrivateFileAtomically(const std::string& path, std::string_view contents, std::string* error,
                                const std::function<bool()>& beforeRename) {
    return writeFileAtomically(path, contents, 0600, error, beforeRename);
}

// Every failure returns before or at the rename. The folder is opened first, so one that is
// missing or not a folder is reported before any contents are staged.
bool writeFileAtomically(const std::string& path, std::string_view contents, unsigned mode, std::string* error,
                         const std::function<bool()>& beforeRename) {
    const auto slash = path.rfind('/');
    const std::string folderPath = folderOfPrivateFile(path);
    // Without a slash the whole path is the name, and the folder is "."; "/a/b" splits into "/a"
    // and "b".
    const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    const FileDescriptor folder(::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid()) {
        setPrivateFileError(error, "cannot create a file in " + folderPath, errno);
        return false;
    }
    // A hidden name rather than an unnamed file: these files are the app's
    // own, and nothing watches their folders.
    StagedFile::Options options;
    options.createdMode = 0600;
    // Keeps the permission bits with set-id and sticky and drops the file type, so a mode taken
    // from `stat` can be passed as it is: 0100644 becomes 0644.
    options.mode = static_cast<mode_t>(mode & 07777);
    options.temporary = StagedFile::Temporary::named;
    const char* step = nullptr;
    auto staged = StagedFile::write(*FileCalls::system(), folder.get(), contents, options, &step);
    if (!staged) {
        // Saved first, because building the message allocates and may change errno.
        const int failedErrno = errno;
        if (std::strcmp(step, "create") == 0)
            setPrivateFileError(error, "cannot create a file in " + folderPath, failedErrno);
        else setPrivateFileError(error, "cannot write " + path + " (" + privateFileStepText(step) + ")", failedErrno);
        return false;
    }
    // An empty function tests false, so without a check the rename goes ahead.
    if (beforeRename && !beforeRename()) {
        // The caller's own check: it says why. The staged file goes with
        // its temporary name.
        if (error) *error = "not written: " + path + " changed meanwhile";
        logFailureDetail(FailureArea::platform, "not written: " + path + " changed meanwhile");
        return false;
    }
    if (!staged->replace(name)) {
        setPrivateFileError(error, "cannot write " + path + " (cannot rename it)", errno);
        return false;
    }
    return true;
}

// Two stages: the loop follows links at the file's own place, then `realpath` resolves the folders
// above it. Nothing is reported; when a step fails, the path reached so far is used.
std::string linkedFilePath(const std::string& path) {
    std::string followed = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        // `lstat` looks at the link itself. It fails where nothing exists, which ends the loop
        // with the name a dangling link points to.
        if (::lstat(followed.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
        std::string target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(followed.c_str(), target.data(), target.size());
        if (length <= 0) break;
        // `readlink` adds no terminating NUL; only the returned length tells where the target
        // ends.
        target.resize(static_cast<std::size_t>(length));
        // A relative target counts from the link's own folder: "/a/link" pointing to "b/c" gives
        // "/a/b/c".
        followed = target[0] == '/' ? target : folderOfPrivateFile(followed) + "/" + target;
    }
    // Links in the folders above the file are resolved too.
    char resolved[PATH_MAX];
    // Only the folder is resolved, since `realpath` fails on a file that does not exist yet.
    if (::realpath(folderOfPrivateFile(followed).c_str(), resolved) != nullptr) {
        // The root becomes empty, so that joining gives "/name" and not "//name".
        const std::string base = std::string(resolved) == "/" ? "" : resolved;
        // Without a slash, npos + 1 wraps to 0 and the whole name is kept.
        return base + "/" + followed.substr(followed.rfind('/') + 1);
    }
    return followed;
}

LimitedRead readFileLimited(const std::string& path, std::size_t limit, std::string& contents) {
    // Without blocking: opening a FIFO to read waits for a writer, for good
    // if none comes. Only a regular file is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {LimitedRead::Outcome::unreadable, errno};
    // A failed open leaves the caller's `contents` as they were; from here on the old text is
    // gone. After a later failure it may hold the blocks read so far, so only a `read` outcome
    // makes it usable.
    contents.clear();
    struct stat info {};
    // Asks about the open descriptor, not the path, so the file checked is the file read even if
    // the path is replaced meanwhile.
    if (::fstat(fd, &info) != 0) {
        const int cause = errno;
        ::close(fd);
        return {LimitedRead::Outcome::unreadable, cause};
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return {LimitedRead::Outcome::notAFile, 0};
    }
    char buffer[65536];
    LimitedRead result;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            result = {LimitedRead::Outcome::unreadable, errno};
            break;
        }
        if (n == 0) break;
        // Checked before appending, so `contents` never grows past `limit`. With a limit of
        // 100000, blocks of 65536 and 34464 bytes just fit and one byte more is too large.
        // Counting what arrives also bounds a file that grows during the read.
        if (contents.size() + static_cast<std::size_t>(n) > limit) {
            result = {LimitedRead::Outcome::tooLarge, 0};
            break;
        }
        contents.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return result;
}

}  // namespace perchlight
