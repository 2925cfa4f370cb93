// Thread names as top and gdb show them: the app's threads stay apart.
#include <condition_variable>
#include <future>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <pthread.h>

#include "platform/executor.h"
#include "platform/thread_name.h"

using namespace perchlight;

// A Linux thread name holds 15 characters. The leading app.perchlight. becomes pl- and the rest is
// cut to fit: media-decoder gives pl-media-decoder, 16 characters, shown without its last letter.
// Labels without that prefix are only cut.
TEST(ThreadNameTest, TheAppsThreadsShowDistinctNames) {
    const struct {
        const char* label;
        const char* shown;
    } cases[] = {
        {"app.perchlight.vdir-rem", "pl-vdir-rem"},
        {"app.perchlight.vdir-cal", "pl-vdir-cal"},
        {"pl-vdir-rem-rd", "pl-vdir-rem-rd"},
        {"pl-vdir-cal-rd", "pl-vdir-cal-rd"},
        {"app.perchlight.eds-loop", "pl-eds-loop"},
        {"app.perchlight.eds-rem", "pl-eds-rem"},
        {"app.perchlight.eds-cal", "pl-eds-cal"},
        {"app.perchlight.eds-lane", "pl-eds-lane"},
        {"app.perchlight.eds-deadline", "pl-eds-deadline"},
        {"app.perchlight.eds-lib", "pl-eds-lib"},
        {"app.perchlight.zone-rules", "pl-zone-rules"},
        {"app.perchlight.media-decoder", "pl-media-decode"},
        {"app.perchlight.player-controls", "pl-player-contr"},
        {"app.perchlight.adapter-reader", "pl-adapter-read"},
        {"app.perchlight.system-stats", "pl-system-stats"},
        {"app.perchlight.open-reminder-list", "pl-open-reminde"},
        {"app.perchlight.usage", "pl-usage"},
        {"a-label-of-another-kind", "a-label-of-anot"},
    };
    std::set<std::string> names;
    for (const auto& c : cases) {
        EXPECT_EQ(shownThreadName(c.label), c.shown) << c.label;
        names.insert(shownThreadName(c.label));
    }
    // The set drops repeats, so two labels that shorten to the same name would make it smaller
    // than the table.
    EXPECT_EQ(names.size(), std::size(cases));
}

TEST(ThreadNameTest, AnExecutorsThreadCarriesTheName) {
    SerialExecutor executor("app.perchlight.desktop-calendars");
    std::promise<std::string> name;
    executor.post([&name] {
        // Fifteen characters and the terminating null; pthread_getname_np fails when a longer name
        // does not fit the buffer.
        char shown[16] = {};
        pthread_getname_np(pthread_self(), shown, sizeof shown);
        name.set_value(shown);
    });
    // Waiting on the future keeps name alive until the posted task, which holds it by reference,
    // has set it.
    EXPECT_EQ(name.get_future().get(), "pl-desktop-cale");
}

namespace {

std::string shownName(pthread_t thread) {
    char shown[16] = {};
    pthread_getname_np(thread, shown, sizeof shown);
    return shown;
}

}  // namespace

// A thread a library starts from one of ours inherits its name until that
// one names what it started; threads of other names keep theirs.
TEST(ThreadNameTest, ThreadsStartedFromOursTakeTheirOwnName) {
    std::mutex mutex;
    std::condition_variable changed;
    bool named = false;
    std::string started;
    std::string starter;
    int threadsWithChild = 0;
    std::promise<void> release;
    // The bystander blocks until release is set, so it is still alive when its name is read near
    // the end.
    std::thread other([ended = release.get_future()] { ended.wait(); });
    const int threadsBefore = processThreadCount();
    nameThread(other.native_handle(), "app.perchlight.bystander");
    std::thread owner([&] {
        nameThread(pthread_self(), "app.perchlight.eds-loop");
        // Started after the owner was named, so it begins with the owner's name, pl-eds-loop.
        std::thread child([&] {
            std::unique_lock lock(mutex);
            // The child reads its name only once the flag is set. The predicate also covers a
            // notification sent before the child began to wait.
            changed.wait(lock, [&] { return named; });
            started = shownName(pthread_self());
        });
        // The child cannot finish before named is set, so the count includes the main thread, the
        // bystander, the owner and the child: at least 4.
        threadsWithChild = processThreadCount();
        // Must rename the child alone: the owner, which makes the call, and the bystander, which
        // it did not start, keep their names.
        nameThreadsStartedHere("app.perchlight.eds-lib");
        starter = shownName(pthread_self());
        {
            std::lock_guard lock(mutex);
            named = true;
        }
        changed.notify_all();
        child.join();
    });
    // Joining the owner, which has itself joined the child, makes the plain variables both wrote
    // readable here without the lock.
    owner.join();
    EXPECT_GT(threadsBefore, 1) << "this one and the bystander at least";
    EXPECT_GT(threadsWithChild, 3) << "with the owner and its child";
    EXPECT_EQ(starter, "pl-eds-loop");
    EXPECT_EQ(started, "pl-eds-lib");
    EXPECT_EQ(shownName(other.native_handle()), "pl-bystander");
    release.set_value();
    other.join();
}
