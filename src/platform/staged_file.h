#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

#include "platform/file_calls.h"
#include "platform/file_descriptor.h"

namespace perchlight {

// The one atomic file writer: a new file's contents, written in full and
// flushed before any name of the folder shows them, then put in place by a
// single rename (or link) that either replaces the old name or refuses to
// touch a name already taken. The callers keep their own policies (mode,
// temporary kind, what to check before the rename) and pass them in.
//
// Not thread-safe per object; any thread. Uses no Qt: the status-line entry
// links it. Failures leave `errno` set
// and remove any temporary name; the target is never touched by a failure.
class StagedFile {
public:
    enum class Temporary {
        // An unnamed file (O_TMPFILE) where the file system offers one, so a
        // write that is then refused leaves no trace a watcher could see;
        // else a hidden name.
        unnamedIfPossible,
        // Always a hidden name.
        named,
    };

    struct Options {
        // The mode the file is created with before `mode` applies (the umask
        // takes its share of this one).
        mode_t createdMode = 0600;
        // Set on the file before it is written, unaffected by the umask;
        // none keeps what creation gave.
        std::optional<mode_t> mode;
        Temporary temporary = Temporary::unnamedIfPossible;
    };

    // Writes and flushes `contents` in the open folder `folder` (which must
    // outlive the result); none on failure, with `failedStep` (when given)
    // naming the call that failed: "create", "mode", "write" or "flush".
    static std::optional<StagedFile> write(const FileCalls& calls, int folder, std::string_view contents,
                                           const Options& options, const char** failedStep = nullptr);

    // Whether `name` is one this writer gives a hidden temporary:
    // ".perchlight-<UUID>.tmp", nothing else.
    static bool isTemporaryName(std::string_view name);
    // Removes from the open folder the hidden temporaries that writes cut off
    // (a kill, a power loss) left behind: regular files of such a name only,
    // never followed through a link. Each one removed goes to `removed`, each
    // that could not be to `failed` (with its error), when given. Run it only
    // while no write of this process may be staging in that folder.
    static void removeLeftTemporaries(const FileCalls& calls, int folder, std::vector<std::string>* removed = nullptr,
                                      std::vector<std::string>* failed = nullptr);

    StagedFile(StagedFile&& other) noexcept;
    StagedFile& operator=(StagedFile&&) = delete;
    ~StagedFile();

    // Gives the contents `name`, only while no entry has that name (EEXIST
    // otherwise).
    bool addAs(const std::string& name);
    // Puts the contents in place of `name` in one step.
    bool replace(const std::string& name);

private:
    StagedFile(const FileCalls& calls, int folder) : calls_(&calls), folder_(folder) {}

    bool writeAll(std::string_view contents);
    bool nameUnnamed(const std::string& name);

    const FileCalls* calls_;
    int folder_;
    FileDescriptor fd_;
    std::string temporary_;  // the hidden name, while it has one
};

}  // namespace perchlight
