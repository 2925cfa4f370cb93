/*
 * Writes a temporary file in the target folder, flushes it, and only then gives it its final name,
 * so that the name does not show half-written contents. `write` yields the staged object, and the
 * caller finishes with `addAs`, which refuses a taken name, or `replace`, which overwrites it.
 * While `temporary_` is set, it names a file still to be placed, which the destructor removes. The
 * folder descriptor is not closed here and has to stay open while the object is in use.
 */
#include "platform/staged_file.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/uuid.h"

namespace perchlight {

namespace {
constexpr std::string_view stagedPrefix = ".perchlight-";
constexpr std::string_view stagedSuffix = ".tmp";
std::string stagedTemporaryName() {
    return std::string(stagedPrefix) + Uuid::random().text() + std::string(stagedSuffix);
}
}  // namespace

bool StagedFile::isTemporaryName(std::string_view name) {
    // Prefix and suffix take 12 and 4 characters, so a name of 16 or fewer has no room for an id;
    // testing this first keeps the subtractions from wrapping.
    if (name.size() <= stagedPrefix.size() + stagedSuffix.size() ||
        name.substr(0, stagedPrefix.size()) != stagedPrefix ||
        name.substr(name.size() - stagedSuffix.size()) != stagedSuffix)
        return false;
    const std::string_view middle =
        name.substr(stagedPrefix.size(), name.size() - stagedPrefix.size() - stagedSuffix.size());
    return Uuid::parse(middle).has_value();
}

// Nothing here tells a left file from one still being written, so no write into the folder should
// be under way.
void StagedFile::removeLeftTemporaries(const FileCalls& calls, int folder, std::vector<std::string>* removed,
                                       std::vector<std::string>* failed) {
    // The listing reads its own descriptor: the caller's keeps its position.
    const int listed = ::dup(folder);
    if (listed < 0) return;
    DIR* entries = ::fdopendir(listed);
    if (!entries) {
        ::close(listed);
        return;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(entries))
        if (isTemporaryName(entry->d_name)) names.emplace_back(entry->d_name);
    ::closedir(entries);
    for (const std::string& name : names) {
        struct stat info {};
        // A folder or symbolic link that bears such a name is left alone and goes into neither
        // list.
        if (calls.statAt(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) continue;
        if (calls.unlinkAt(folder, name.c_str(), 0) == 0) {
            if (removed) removed->push_back(name);
        } else if (failed) {
            failed->push_back(name + ": " + std::strerror(errno));
        }
    }
}

std::optional<StagedFile> StagedFile::write(const FileCalls& calls, int folder, std::string_view contents,
                                            const Options& options, const char** failedStep) {
    const auto failed = [failedStep](const char* step) {
        if (failedStep) *failedStep = step;
        return std::nullopt;
    };
    StagedFile staged(calls, folder);
    if (options.temporary == Temporary::unnamedIfPossible)
        staged.fd_ = FileDescriptor(calls.openAt(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, options.createdMode));
    if (!staged.fd_.valid()) {
        staged.temporary_ = stagedTemporaryName();
        staged.fd_ =
            FileDescriptor(calls.openAt(folder, staged.temporary_.c_str(),
                                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, options.createdMode));
        if (!staged.fd_.valid()) {
            // This call did not create a file of that name, so the destructor must not unlink it.
            staged.temporary_.clear();
            return failed("create");
        }
    }
    // The mode given at creation is reduced by the umask, for example 0666 to 0644 under 022; this
    // sets the exact one.
    if (options.mode && calls.changeMode(staged.fd_.get(), *options.mode) != 0) return failed("mode");
    if (!staged.writeAll(contents)) return failed("write");
    if (calls.sync(staged.fd_.get()) != 0) return failed("flush");
    return staged;
}

// The source is left with no temporary name, so its destructor does not remove the file now held
// here.
StagedFile::StagedFile(StagedFile&& other) noexcept
    : calls_(other.calls_),
      folder_(other.folder_),
      fd_(std::move(other.fd_)),
      temporary_(std::exchange(other.temporary_, {})) {}

StagedFile::~StagedFile() {
    const int error = errno;  // the caller reads why the write failed after this goes
    if (!temporary_.empty()) calls_->unlinkAt(folder_, temporary_.c_str(), 0);
    errno = error;
}

bool StagedFile::addAs(const std::string& name) {
    if (temporary_.empty() && !nameUnnamed(name)) return false;
    if (!temporary_.empty()) {
        if (calls_->renameAt(folder_, temporary_.c_str(), folder_, name.c_str(), RENAME_NOREPLACE) != 0) return false;
        temporary_.clear();
    }
    // The name is in place: a failed folder flush cannot undo it, so it
    // does not fail the write.
    calls_->sync(folder_);
    return true;
}

// A link cannot overwrite an existing name but a rename can, so an unnamed file first gets a
// temporary name and is then renamed.
bool StagedFile::replace(const std::string& name) {
    if (temporary_.empty()) {
        const std::string temporary = stagedTemporaryName();
        if (!nameUnnamed(temporary)) return false;
        temporary_ = temporary;
    }
    if (calls_->renameAt(folder_, temporary_.c_str(), folder_, name.c_str(), 0) != 0) return false;
    temporary_.clear();
    calls_->sync(folder_);
    return true;
}

bool StagedFile::writeAll(std::string_view contents) {
    std::size_t written = 0;
    while (written < contents.size()) {
        const ssize_t n = calls_->write(fd_.get(), contents.data() + written, contents.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            // A write of zero bytes sets no errno, so a reason is supplied and the loop ends
            // instead of spinning.
            errno = ENOSPC;
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

// Links the unnamed file under `name`; fails when the name is taken.
bool StagedFile::nameUnnamed(const std::string& name) {
    // The entry under /proc is a symbolic link to the open file, hence AT_SYMLINK_FOLLOW; without
    // /proc mounted this fails.
    const std::string self = "/proc/self/fd/" + std::to_string(fd_.get());
    return calls_->linkAt(AT_FDCWD, self.c_str(), folder_, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

}  // namespace perchlight
