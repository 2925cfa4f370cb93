#pragma once

#include <cstddef>
#include <memory>

#include <sys/stat.h>
#include <sys/types.h>

namespace perchlight {

// The file system calls the atomic writer and the calendar folder make, one virtual member per
// call with the system call's own contract (answers and `errno`), so a test
// can count them or make one fail as a full or read-only disk would.
// `system()` makes the real calls. Any thread; an implementation keeps no
// state of its own unless it says so.
class FileCalls {
public:
    virtual ~FileCalls() = default;

    // The calls the real system makes; shared, never null.
    static std::shared_ptr<FileCalls> system();

    virtual int openAt(int folder, const char* name, int flags, mode_t mode = 0) const;
    virtual int statAt(int folder, const char* name, struct stat* info, int flags) const;
    virtual int stat(int fd, struct stat* info) const;
    virtual ssize_t read(int fd, void* buffer, std::size_t size) const;
    virtual ssize_t write(int fd, const void* buffer, std::size_t size) const;
    virtual int sync(int fd) const;
    virtual int changeMode(int fd, mode_t mode) const;
    virtual int accessAt(int folder, const char* name, int how, int flags) const;
    virtual int linkAt(int fromFolder, const char* from, int toFolder, const char* to, int flags) const;
    virtual int renameAt(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) const;
    virtual int unlinkAt(int folder, const char* name, int flags) const;
};

}  // namespace perchlight
