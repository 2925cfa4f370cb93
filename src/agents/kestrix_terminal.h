#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace perchlight {

class TopLevelWindows;

// Brings forward the terminal window the local Kestrix server runs in: the
// nearest process up its parent chain that owns a top-level window.
namespace KestrixTerminal {

inline constexpr int walkLimit = 64;

using ParentLookup = std::function<std::optional<std::int32_t>(std::int32_t processID)>;
using OwnsWindow = std::function<bool(std::int32_t processID)>;

// The parent id in the text of /proc/<pid>/stat: the second field after the
// last ")", since the command name between parentheses may hold anything.
std::optional<std::int32_t> parentInStat(std::string_view stat);
// The parent of a running process, from /proc.
std::optional<std::int32_t> parentOf(std::int32_t processID);

// The process, from `processID` up its parents, that owns a window; none
// below id 2, after 64 processes, on a loop, or when a parent can't be read.
std::optional<std::int32_t> owningApplicationProcessID(std::int32_t processID, const OwnsWindow& ownsWindow,
                                                       const ParentLookup& parent = parentOf);

// True when a window of the server's terminal was asked to come forward.
bool activate(std::int32_t serverProcessID, TopLevelWindows& windows, const ParentLookup& parent = parentOf);

}  // namespace KestrixTerminal

}  // namespace perchlight
