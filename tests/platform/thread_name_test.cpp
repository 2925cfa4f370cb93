// Thread names as top and gdb show them: the app's threads stay apart.
#include <future>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include <pthread.h>

#include "platform/executor.h"
#include "platform/thread_name.h"

using namespace perchlight;

TEST(ThreadNameTest, TheAppsThreadsShowDistinctNames) {
    const struct {
        const char* label;
        const char* shown;
    } cases[] = {
        {"app.perchlight.reminders", "pl-reminders"},
        {"app.perchlight.calendar", "pl-calendar"},
        {"app.perchlight.desktop-calendars", "pl-desktop-cale"},
        {"app.perchlight.media-decoder", "pl-media-decode"},
        {"app.perchlight.player-controls", "pl-player-contr"},
        {"app.perchlight.adapter-reader", "pl-adapter-read"},
        {"app.perchlight.system-stats", "pl-system-stats"},
        {"app.perchlight.open-reminder-list", "pl-open-reminde"},
        {"app.perchlight.usage", "pl-usage"},
        {"pl-source-lane", "pl-source-lane"},
        {"a-label-of-another-kind", "a-label-of-anot"},
    };
    std::set<std::string> names;
    for (const auto& c : cases) {
        EXPECT_EQ(shownThreadName(c.label), c.shown) << c.label;
        names.insert(shownThreadName(c.label));
    }
    EXPECT_EQ(names.size(), std::size(cases));
}

TEST(ThreadNameTest, AnExecutorsThreadCarriesTheName) {
    SerialExecutor executor("app.perchlight.desktop-calendars");
    std::promise<std::string> name;
    executor.post([&name] {
        char shown[16] = {};
        pthread_getname_np(pthread_self(), shown, sizeof shown);
        name.set_value(shown);
    });
    EXPECT_EQ(name.get_future().get(), "pl-desktop-cale");
}
