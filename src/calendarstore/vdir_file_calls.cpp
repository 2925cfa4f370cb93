/*
 * Hands each file operation straight to one system call and leaves its result and errno untouched,
 * because VdirFolder reads errno right after a failure to tell missing, read-only and failed
 * apart.
 */
#include "calendarstore/vdir_file_calls.h"

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace perchlight {

// The static is built once, on the first call, even when threads race to it; later callers share
// that object.
std::shared_ptr<VdirFileCalls> VdirFileCalls::system() {
    static const std::shared_ptr<VdirFileCalls> calls = std::make_shared<VdirFileCalls>();
    return calls;
}

// `mode` counts only when `flags` may create a file, and the umask still trims it.
int VdirFileCalls::openAt(int folder, const char* name, int flags, mode_t mode) const {
    return ::openat(folder, name, flags, mode);
}
int VdirFileCalls::statAt(int folder, const char* name, struct stat* info, int flags) const {
    return ::fstatat(folder, name, info, flags);
}
int VdirFileCalls::stat(int fd, struct stat* info) const { return ::fstat(fd, info); }
// May return fewer bytes than asked, or fail with EINTR; nothing is retried here, so readItemAt
// loops.
ssize_t VdirFileCalls::read(int fd, void* buffer, std::size_t size) const { return ::read(fd, buffer, size); }
ssize_t VdirFileCalls::write(int fd, const void* buffer, std::size_t size) const { return ::write(fd, buffer, size); }
int VdirFileCalls::sync(int fd) const { return ::fsync(fd); }
int VdirFileCalls::changeMode(int fd, mode_t mode) const { return ::fchmod(fd, mode); }
int VdirFileCalls::accessAt(int folder, const char* name, int how, int flags) const {
    return ::faccessat(folder, name, how, flags);
}
int VdirFileCalls::linkAt(int fromFolder, const char* from, int toFolder, const char* to, int flags) const {
    return ::linkat(fromFolder, from, toFolder, to, flags);
}
// With `flags` 0 an existing `to` is replaced atomically.
int VdirFileCalls::renameAt(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) const {
    return ::renameat2(fromFolder, from, toFolder, to, flags);
}
int VdirFileCalls::unlinkAt(int folder, const char* name, int flags) const { return ::unlinkat(folder, name, flags); }

}  // namespace perchlight
