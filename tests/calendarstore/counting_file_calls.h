#pragma once

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <functional>
#include <mutex>
#include <set>

#include <fcntl.h>
#include <string>

#include "calendarstore/vdir_file_calls.h"

namespace perchlight {

// The system's file calls, counted, with the faults a test asks for: a disk
// that fills up (every write fails with `writeError`), folders that refuse
// to be opened, a hook run before each sync of a written file, and reads
// that answer in pieces, are interrupted, or meet a file that grows.
class CountingFileCalls final : public VdirFileCalls {
public:
    mutable std::atomic<int> stats = 0;  // lookups by name (`fstatat`)
    mutable std::atomic<int> openStats = 0;  // of files already open (`fstat`)
    mutable std::atomic<int> opens = 0;
    mutable std::atomic<int> reads = 0;
    mutable std::atomic<int> writes = 0;
    std::atomic<int> writeError = 0;  // 0: writes succeed
    std::set<std::string> refusedNames;  // opened as folders: EACCES
    std::function<void()> beforeSync;
    std::atomic<std::size_t> mostReadBytes = 0;  // 0: reads answer all they can
    mutable std::atomic<int> interruptedReads = 0;  // the next this many reads fail with EINTR
    std::function<void(int call)> beforeRead;  // hears each read's number, from 1
    std::function<void(const char* name)> onOpen;  // hears each name opened, on the opening thread

    int openAt(int folder, const char* name, int flags, mode_t mode) const override {
        ++opens;
        if (onOpen) onOpen(name);
        if ((flags & O_DIRECTORY) && refusedNames.count(name)) {
            errno = EACCES;
            return -1;
        }
        return VdirFileCalls::openAt(folder, name, flags, mode);
    }
    int statAt(int folder, const char* name, struct stat* info, int flags) const override {
        ++stats;
        return VdirFileCalls::statAt(folder, name, info, flags);
    }
    int stat(int fd, struct stat* info) const override {
        ++openStats;
        return VdirFileCalls::stat(fd, info);
    }
    ssize_t read(int fd, void* buffer, std::size_t size) const override {
        const int call = ++reads;
        if (beforeRead) beforeRead(call);
        if (interruptedReads.load() > 0 && interruptedReads-- > 0) {
            errno = EINTR;
            return -1;
        }
        if (const std::size_t most = mostReadBytes.load(); most > 0) size = std::min(size, most);
        return VdirFileCalls::read(fd, buffer, size);
    }
    ssize_t write(int fd, const void* buffer, std::size_t size) const override {
        ++writes;
        if (const int error = writeError.load()) {
            errno = error;
            return -1;
        }
        return VdirFileCalls::write(fd, buffer, size);
    }
    int sync(int fd) const override {
        if (beforeSync) beforeSync();
        return VdirFileCalls::sync(fd);
    }

    void resetCounts() { stats = openStats = opens = reads = writes = 0; }
};

}  // namespace perchlight
