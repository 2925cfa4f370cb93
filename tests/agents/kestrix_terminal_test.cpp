/*
 * Checks how the terminal window behind a server process is found and raised, and how the
 * computer's display name is read. The search climbs from a process to its parent until it meets
 * one that owns a window. A map of parents and a fake window list stand in for the system, so
 * process trees can be laid out freely.
 */
#include <gtest/gtest.h>

#include <map>

#include <unistd.h>

#include "agents/kestrix_terminal.h"
#include "agents/local_host_name.h"
#include "platform/top_level_windows.h"

using namespace perchlight;

namespace {

// Windows the test lays out, and what was brought forward.
class FakeWindows final : public TopLevelWindows {
public:
    // Empty means that the windows cannot be listed at all, which differs from a list without
    // entries.
    std::optional<Owners> listed;
    std::vector<Window> raised;
    std::optional<Owners> owners() override { return listed; }
    // Records the window and reports success, so a test can tell a raise from a refusal before it.
    bool bringForward(Window window) override {
        raised.push_back(window);
        return true;
    }
};

// Builds a parent lookup from a map. An id without an entry gives nullopt, like a process that has
// ended.
KestrixTerminal::ParentLookup chain(std::map<std::int32_t, std::int32_t> parents) {
    return [parents](std::int32_t id) -> std::optional<std::int32_t> {
        const auto found = parents.find(id);
        if (found == parents.end()) return std::nullopt;
        return found->second;
    };
}

}  // namespace

// A process name may itself hold spaces and parentheses, so fields can only be counted from the
// last ")". In "123 (a) b) c) S 47 1" that leaves "S 47 1": the state, then the parent 47.
TEST(KestrixTerminalTest, ParentComesAfterTheLastParenthesis) {
    const struct {
        std::string stat;
        std::optional<std::int32_t> parent;
    } cases[] = {
        {"123 (bash) S 45 123 123 0 -1", 45}, {"123 (my (odd) name) R 46 1 1", 46}, {"123 (a) b) c) S 47 1", 47},
        {"123 (spaces in name ) S 48", 48},   {"123 (bash) S", std::nullopt},       {"123 bash S 45", std::nullopt},
        {"123 (bash) S x45", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(KestrixTerminal::parentInStat(c.stat), c.parent) << c.stat;
    EXPECT_EQ(KestrixTerminal::parentOf(getpid()), getppid());
}

TEST(KestrixTerminalTest, WalksUpToTheNearestWindowOwner) {
    std::map<std::int32_t, std::int32_t> longChain;
    // Links 100 to 101 and so on up to 200. Counting 100 as the first, 163 is the 64th process and
    // is still examined; 164 would be the 65th and is not. The same limit ends a loop of parents.
    for (std::int32_t id = 100; id < 200; ++id) longChain[id] = id + 1;
    const struct {
        const char* what;
        std::int32_t start;
        std::map<std::int32_t, std::int32_t> parents;
        std::set<std::int32_t> owners;
        std::optional<std::int32_t> found;
    } cases[] = {
        {"server owns a window", 50, {{50, 40}}, {50}, 50},
        {"server, shell, login, terminal", 50, {{50, 40}, {40, 30}, {30, 20}, {20, 1}}, {20}, 20},
        {"nearest wins", 50, {{50, 40}, {40, 30}}, {40, 30}, 40},
        {"none up to init", 50, {{50, 40}, {40, 1}}, {}, std::nullopt},
        {"a loop", 50, {{50, 40}, {40, 50}}, {}, std::nullopt},
        {"a vanished process", 50, {{50, 40}}, {}, std::nullopt},
        {"id 0", 0, {}, {0}, std::nullopt},
        {"id 1", 1, {}, {1}, std::nullopt},
        {"64 processes", 100, longChain, {163}, 163},
        {"65 links", 100, longChain, {164}, std::nullopt},
    };
    for (const auto& c : cases) {
        // Ids 0 and 1 are refused even when listed as owners, so the walk never settles on init.
        const auto owns = [&](std::int32_t id) { return c.owners.count(id) != 0; };
        EXPECT_EQ(KestrixTerminal::owningApplicationProcessID(c.start, owns, chain(c.parents)), c.found) << c.what;
    }
}

TEST(KestrixTerminalTest, ActivatesTheOwnersTopmostWindowOnlyWhenWindowsAreKnown) {
    FakeWindows windows;
    const auto parents = chain({{50, 40}, {40, 30}});
    EXPECT_FALSE(KestrixTerminal::activate(50, windows, parents));  // Wayland: no list
    windows.listed = TopLevelWindows::Owners{{30, 0x400007}};
    EXPECT_TRUE(KestrixTerminal::activate(50, windows, parents));
    // The walk goes from 50 over 40 to 30, the only owner, and raises its window.
    EXPECT_EQ(windows.raised, (std::vector<TopLevelWindows::Window>{0x400007}));
    EXPECT_FALSE(KestrixTerminal::activate(1, windows, parents));
    EXPECT_EQ(windows.raised.size(), 1u);
}

// Quotes, backslashes and comments follow shell rules, and a later assignment replaces an earlier
// one. A name of blanks alone counts as none.
TEST(LocalHostNameTest, PrettyNameIsReadAsTheShellWould) {
    const struct {
        std::string text;
        std::optional<std::string> name;
    } cases[] = {
        {"PRETTY_HOSTNAME=\"Ada's Laptop\"\n", "Ada's Laptop"},
        {"ICON_NAME=computer\nPRETTY_HOSTNAME='Work \"box\"'\n", "Work \"box\""},
        {"PRETTY_HOSTNAME=\"Say \\\"hi\\\" \\\\ \\$HOME\"", "Say \"hi\" \\ $HOME"},
        {"PRETTY_HOSTNAME=plain\\ name # note", "plain name"},
        {"PRETTY_HOSTNAME=first\nPRETTY_HOSTNAME=second", "second"},
        {"# PRETTY_HOSTNAME=commented\n", std::nullopt},
        {"PRETTY_HOSTNAME=\"   \"", std::nullopt},
        {"CHASSIS=laptop", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(prettyHostName(c.text), c.name) << c.text;
    // The name depends on the machine, so the test only asks that there is one.
    EXPECT_FALSE(localHostName().empty());
}
