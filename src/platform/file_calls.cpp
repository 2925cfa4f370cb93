/*
 * Forwards each member straight to one system call, handing back its result and leaving `errno` as
 * the call set it. Nothing is retried or looped here, so an `EINTR` or a short read or write
 * reaches the caller.
 */
#include "platform/file_calls.h"

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace perchlight {

std::shared_ptr<FileCalls> FileCalls::system() {
    // Built at first use, once even if several threads arrive together; the static's own reference
    // keeps it alive when callers drop theirs.
    static const std::shared_ptr<FileCalls> calls = std::make_shared<FileCalls>();
    return calls;
}

int FileCalls::openAt(int folder, const char* name, int flags, mode_t mode) const {
    return ::openat(folder, name, flags, mode);
}
int FileCalls::statAt(int folder, const char* name, struct stat* info, int flags) const {
    return ::fstatat(folder, name, info, flags);
}
int FileCalls::stat(int fd, struct stat* info) const { return ::fstat(fd, info); }
ssize_t FileCalls::read(int fd, void* buffer, std::size_t size) const { return ::read(fd, buffer, size); }
ssize_t FileCalls::write(int fd, const void* buffer, std::size_t size) const { return ::write(fd, buffer, size); }
int FileCalls::sync(int fd) const { return ::fsync(fd); }
int FileCalls::changeMode(int fd, mode_t mode) const { return ::fchmod(fd, mode); }
int FileCalls::accessAt(int folder, const char* name, int how, int flags) const {
    return ::faccessat(folder, name, how, flags);
}
int FileCalls::linkAt(int fromFolder, const char* from, int toFolder, const char* to, int flags) const {
    return ::linkat(fromFolder, from, toFolder, to, flags);
}
int FileCalls::renameAt(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) const {
    // `renameat2` because plain `renameat` takes no flags: with `RENAME_NOREPLACE`, for one, an
    // existing target gives `EEXIST` instead of being replaced.
    return ::renameat2(fromFolder, from, toFolder, to, flags);
}
int FileCalls::unlinkAt(int folder, const char* name, int flags) const { return ::unlinkat(folder, name, flags); }

}  // namespace perchlight
