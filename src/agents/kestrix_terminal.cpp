/*
 * Finds the window that a server process runs in and asks for it to come forward. activate takes
 * the list of window owners once, then climbs from the server through its parents, read from /proc
 * by default, until a process in that list turns up. Any step that can't be answered ends the
 * search with no window.
 */
#include "agents/kestrix_terminal.h"

#include <charconv>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "platform/top_level_windows.h"

namespace perchlight::KestrixTerminal {

std::optional<std::int32_t> parentInStat(std::string_view stat) {
    // For "42 (a) b) S 7 42" the last ")" leaves " S 7 42", so the state is S and the parent 7.
    const std::size_t close = stat.rfind(')');
    if (close == std::string_view::npos) return std::nullopt;
    std::istringstream fields{std::string(stat.substr(close + 1))};
    std::string state, parent;
    if (!(fields >> state >> parent)) return std::nullopt;
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(parent.data(), parent.data() + parent.size(), value);
    // The whole field must be a number, so "7x" is refused instead of read as 7.
    if (error != std::errc() || end != parent.data() + parent.size()) return std::nullopt;
    return value;
}

std::optional<std::int32_t> parentOf(std::int32_t processID) {
    std::ifstream file("/proc/" + std::to_string(processID) + "/stat");
    if (!file) return std::nullopt;
    std::stringstream text;
    text << file.rdbuf();
    return parentInStat(text.str());
}

std::optional<std::int32_t> owningApplicationProcessID(std::int32_t processID, const OwnsWindow& ownsWindow,
                                                       const ParentLookup& parent) {
    if (processID < 2) return std::nullopt;
    std::set<std::int32_t> visited;
    std::int32_t current = processID;
    // The limit is tested before the insert, so at most 64 processes are asked; a repeated id
    // fails the insert and ends the loop.
    while (static_cast<int>(visited.size()) < walkLimit && visited.insert(current).second) {
        if (ownsWindow(current)) return current;
        const std::optional<std::int32_t> next = parent(current);
        if (!next || *next <= 1) return std::nullopt;
        current = *next;
    }
    return std::nullopt;
}

bool activate(std::int32_t serverProcessID, TopLevelWindows& windows, const ParentLookup& parent) {
    if (serverProcessID < 2) return false;
    const std::optional<TopLevelWindows::Owners> owners = windows.owners();
    if (!owners) return false;
    const auto owner = owningApplicationProcessID(
        serverProcessID, [&](std::int32_t id) { return owners->count(id) != 0; }, parent);
    if (!owner) return false;
    // The id was accepted because `owners` contains it, so at() finds it.
    return windows.bringForward(owners->at(*owner));
}

}  // namespace perchlight::KestrixTerminal
