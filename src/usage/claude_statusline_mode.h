#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/clock.h"
#include "usage/claude_usage_bridge.h"
#include "usage/usage_tools.h"

namespace perchlight {

// What one status-line run depends on from outside, so that tests can set it.
struct StatusLineContext {
    WallClock now = systemWallClock();
    ToolLookup lookup = ToolLookup::system();
    ToolEnvironment environment = processEnvironment();
    double previousCommandTimeLimit = 8;  // seconds
};

// The status-line mode's constants.
struct StatusLineMode {
    static constexpr std::size_t inputLimit = 2'000'000;
    static constexpr std::size_t readChunk = 65'536;
    static constexpr double refreshInterval = 15;
    // A last refresh further ahead than this (clock set back, copied file)
    // counts as due rather than holding refreshes back for the whole skew.
    static constexpr double futureTolerance = 5;
    static constexpr double identityTimeout = 6;
};

// One status update of a connected account: refreshes the usage cache at
// most every 15 seconds, then gives the output of the account's previous
// status-line command or, without one, its current usage windows as one line.
// Never fails; every failure only reduces what is printed.
std::string runStatusLineHelper(const ClaudeUsageBridge& bridge, const Uuid& id, std::string_view input,
                                const StatusLineContext& context = {});

// The text of the own status line: "5h: 42% · 7d: 10%\n", or "" without current windows.
std::string statusLineText(std::string_view input, Date now);

// Whether the bridge folder and a manifest file can be trusted to name a
// command that this process will run: owned by us, writable by nobody else.
bool isPrivateFolder(const std::string& path);

// The arguments with the program path first. False when the app is to start;
// true when the process must end (status 0) without any user interface.
// Reads `inputFd` and writes `outputFd` only with exactly the arguments
// "--claude-statusline", an account UUID and an absolute folder.
bool handleStatusLineCommandLine(const std::vector<std::string>& arguments, int inputFd = 0, int outputFd = 1,
                                 const StatusLineContext& context = {});

// The program entry's hook: runs the mode and gives the exit status (always 0).
int runClaudeStatusLineMode(int argc, char** argv);

}  // namespace perchlight
