#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "reminders/reminder_list_opener.h"

namespace perchlight {

// Opens a list's folder of the calendar folder: with the "Open lists with"
// command when one is set, else with the desktop's handler for folders
// (xdg-open). The list is read again first, so a list that went or was
// renamed is reported rather than opened. Ids are paths, so they match
// exactly and no list is ever ambiguous.
class VdirListOpener final : public ReminderListOpener {
public:
    struct Settings {
        std::string folder;  // the calendar folder
        std::string command;  // "Open lists with"; empty: the desktop's handler
    };

    struct Options {
        // Read on the main thread only (by `isInstalled`).
        std::function<Settings()> settings;
        // Starts a program with its arguments, detached; false when it could
        // not start. Default: QProcess::startDetached (no shell).
        std::function<bool(const std::string& program, const std::vector<std::string>& arguments)> launch;
        // Finds a program as a shell would; none when nothing executable.
        std::function<std::optional<std::string>(const std::string& program)> findProgram;
    };

    explicit VdirListOpener(Options options);

    bool isInstalled() const override;
    ReminderListOpenResult open(const ReminderList& list, const std::vector<ReminderList>& lists,
                                const AutomationCancellation& cancellation) override;

    // The command as an argument vector, split the way a shell splits words
    // (quotes kept together) but never run by one; "{folder}" and "{title}"
    // are filled in inside single arguments, and a command that names neither
    // gets the folder as its last argument. None for an empty command.
    static std::optional<std::vector<std::string>> commandArguments(const std::string& command,
                                                                    const std::string& folder,
                                                                    const std::string& title);

private:
    Options options_;
    // What `isInstalled` read on the main thread, for the attempt that follows.
    mutable std::mutex mutex_;
    mutable Settings settings_;
};

}  // namespace perchlight
