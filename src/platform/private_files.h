#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace perchlight {

// A failure is said once: to `error` when the caller takes it (the caller
// then says it where it belongs; the log gets it only as a detail), else to
// the log as a warning.

// Creates `path` and any missing parents with mode 0700. True when it exists
// as a folder afterwards.
bool createPrivateFolders(const std::string& path, std::string* error = nullptr);

// Writes `contents` to `path` atomically: a 0600 temporary file in the same
// folder, written, fsynced and renamed over the target. Nothing that can fail
// runs after the rename, so a false result leaves the old file untouched.
// `beforeRename`, when given, may still refuse the rename once the new
// contents are on disk (the target changed meanwhile).
bool writePrivateFileAtomically(const std::string& path, std::string_view contents, std::string* error = nullptr,
                                const std::function<bool()>& beforeRename = {});

// The same with the new file given `mode` (another program's file keeps its own).
bool writeFileAtomically(const std::string& path, std::string_view contents, unsigned mode,
                         std::string* error = nullptr, const std::function<bool()>& beforeRename = {});

// The file `path` stands for: a symbolic link in its place followed to the
// end of a chain (at most 40 links, so a loop ends; a dangling link gives the
// path it names) and the links among its folders resolved. Writing there
// replaces the file a link points to and keeps the link a link.
std::string linkedFilePath(const std::string& path);

// What a whole-file read came to: which failure it was is said here, not
// left to errno.
struct LimitedRead {
    enum class Outcome {
        read,  // `contents` holds the whole file
        unreadable,  // it could not be opened or read: `error` holds errno
        tooLarge,  // it holds more than `limit` bytes (no errno)
        notAFile,  // it is a FIFO, a device, a folder: nothing a read can bound (no errno)
    };
    Outcome outcome = Outcome::read;
    int error = 0;

    explicit operator bool() const { return outcome == Outcome::read; }
};

// Whole-file read of at most `limit` bytes into `contents`. Only a regular
// file is read; the open never waits (a FIFO is refused, not opened to wait
// for a writer).
LimitedRead readFileLimited(const std::string& path, std::size_t limit, std::string& contents);

}  // namespace perchlight
