/*
 * Checks how a reminder list's folder is handed to another program: first how a command template
 * becomes arguments, then whole open calls whose settings, program lookup and launch are lambdas.
 * Those lambdas capture the test's locals by reference, so a change to `settings`, `programs` or
 * `launches` shows in the next call on the same opener. `launched` keeps the launches in order and
 * is read by index, so the first two opens must stay first.
 */
#include "calendarstore/vdir_list_opener.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "event_loop.h"
#include "temporary_folder.h"

using namespace perchlight;
namespace fs = std::filesystem;

TEST(VdirListOpener, CommandArguments) {
    struct Case {
        const char* command;
        std::optional<std::vector<std::string>> arguments;
    };
    // A blank command gives no arguments, and one without placeholders gets the folder appended.
    // The title holds spaces, a quote and a semicolon to show that filled-in text isn't split
    // again: `--list {title}` stays two arguments.
    const Case cases[] = {
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"thunderbird", std::vector<std::string>{"thunderbird", "/c/home"}},
        {"app --list {title} --path={folder}",
         std::vector<std::string>{"app", "--list", "Tom's; rm -rf ~", "--path=/c/home"}},
        {"\"my app\" \"{folder}\"", std::vector<std::string>{"my app", "/c/home"}},
        {"sh -c \"echo {title}\"", std::vector<std::string>{"sh", "-c", "echo Tom's; rm -rf ~"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VdirListOpener::commandArguments(c.command, "/c/home", "Tom's; rm -rf ~"), c.arguments) << c.command;
}

TEST(VdirListOpener, ReadsTheListAgainThenLaunches) {
    ensureCoreApplication();
    TemporaryFolder temporary;
    const fs::path root = fs::path(temporary.path());
    fs::create_directories(root / "acct" / "home");
    // The title in this file must equal the one `home` carries, or open answers `changed`. The
    // unnamed stream closes at the end of the statement, so the text is on disk before the opener
    // reads it.
    std::ofstream(root / "acct" / "home" / "displayname") << "Home";

    VdirListOpener::Settings settings{root.string(), ""};
    std::vector<std::pair<std::string, std::vector<std::string>>> launched;
    bool launches = true;
    std::set<std::string> programs{"xdg-open", "errands"};
    VdirListOpener::Options options;
    options.settings = [&settings] { return settings; };
    options.launch = [&](const std::string& program, const std::vector<std::string>& arguments) {
        launched.emplace_back(program, arguments);
        return launches;
    };
    // The added "/usr/bin/" lets the checks tell that the path found is launched, not the bare
    // name.
    options.findProgram = [&programs](const std::string& name) -> std::optional<std::string> {
        if (!programs.count(name)) return std::nullopt;
        return "/usr/bin/" + name;
    };
    VdirListOpener opener(options);
    const ReminderList home = ReminderList::make("acct/home", "Home", ReminderColor::fallback(), true);
    const AutomationCancellation token;

    ASSERT_TRUE(opener.isInstalled());
    EXPECT_EQ(opener.open(home, {home}, token), ReminderListOpenResult(std::monostate{}));
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0].first, "/usr/bin/xdg-open");
    EXPECT_EQ(launched[0].second, std::vector<std::string>{(root / "acct" / "home").string()});

    // The first word becomes the program and the other two its arguments.
    settings.command = "errands --open {folder}";
    ASSERT_TRUE(opener.isInstalled());
    EXPECT_EQ(opener.open(home, {home}, token), ReminderListOpenResult(std::monostate{}));
    EXPECT_EQ(launched[1].first, "/usr/bin/errands");
    EXPECT_EQ(launched[1].second, (std::vector<std::string>{"--open", (root / "acct" / "home").string()}));

    struct Case {
        const char* name;
        ReminderList list;
        ReminderListOpenResult result;
    };
    // `launches` is still true here, so these results come from checking the list, not from a
    // failed launch.
    const Case cases[] = {
        {"renamed meanwhile", ReminderList::make("acct/home", "Old name", ReminderColor::fallback(), true),
         ReminderListOpenError::changed},
        {"gone", ReminderList::make("acct/gone", "Gone", ReminderColor::fallback(), true),
         ReminderListOpenError::unavailable},
        {"outside the folder", ReminderList::make("../acct", "acct", ReminderColor::fallback(), true),
         ReminderListOpenError::unavailable},
    };
    for (const Case& c : cases) EXPECT_EQ(opener.open(c.list, {c.list}, token), c.result) << c.name;

    launches = false;
    EXPECT_EQ(opener.open(home, {home}, token), ReminderListOpenResult(ReminderListOpenError::failed));
    // Launching would still fail here, so this also shows that a cancelled token takes precedence
    // over `failed`.
    AutomationCancellation cancelled;
    cancelled.cancel();
    EXPECT_EQ(opener.open(home, {home}, cancelled),
              ReminderListOpenResult(PlayerAutomationError::of(PlayerAutomationError::Kind::cancelled)));

    // xdg-open can still be found, so a missing configured app doesn't fall back to it.
    settings.command = "missing-app {folder}";
    EXPECT_FALSE(opener.isInstalled()) << "the app set to open lists isn't installed";
    programs.clear();
    settings.command = "";
    EXPECT_FALSE(opener.isInstalled());
}
