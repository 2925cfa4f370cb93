// The gathering of one read's sources, with reads played by the test: each
// source answers at once, when let go, or past its deadline.
#include "desktopcalendars/desktop_source_gathering.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "desktopcalendars/desktop_source_lanes.h"

using namespace perchlight;

namespace {

using namespace std::chrono_literals;

// How each source's reads go, and how often each was asked.
struct PlayedSources {
    enum class Way { answers, waitsToBeLetGo, runsPastItsDeadline };
    std::mutex mutex;
    std::condition_variable letGo;
    std::map<std::string, Way> ways;
    std::map<std::string, std::string> titles;  // the one item each holds
    std::map<std::string, int> asked;
    std::map<std::string, int> running;
    int mostAtOnce = 0;
    bool open = false;  // lets every waiting read go

    void read(DesktopLaneRead& read) {
        std::unique_lock lock(mutex);
        const std::string uid = read.source.uid;
        ++asked[uid];
        mostAtOnce = std::max(mostAtOnce, ++running[uid]);
        const Way way = ways[uid];
        if (way != Way::answers) {
            letGo.wait_for(lock, 5s, [&] { return open; });
            open = false;
        }
        --running[uid];
        if (way == Way::runsPastItsDeadline) {
            read.failed = read.cutShort = true;
            read.message = "the calendar service did not answer in time";
            return;
        }
        ReminderItem item;
        item.id = uid + "/1";
        item.listID = uid;
        item.title = titles[uid];
        read.items.push_back(item);
    }
    void release() {
        {
            std::lock_guard guard(mutex);
            open = true;
        }
        letGo.notify_all();
    }
};

struct GatheringRig {
    std::shared_ptr<PlayedSources> played = std::make_shared<PlayedSources>();
    std::shared_ptr<DesktopSourceLanes> lanes = std::make_shared<DesktopSourceLanes>();
    std::shared_ptr<std::atomic<int>> announced = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<DesktopSourceGathering> gathering =
        std::make_shared<DesktopSourceGathering>(lanes, [count = announced] { ++*count; });

    ~GatheringRig() {
        gathering->quit();
        lanes->quit();
        played->release();
        // The lanes end on their own; wait so the next case starts clean.
        for (const auto& [uid, way] : played->ways) awaitLane(uid);
    }

    struct Timed {
        std::vector<DesktopGathered> gathered;
        double seconds = 0;
        DesktopSourceAnswer answer(const std::string& uid) const {
            for (const DesktopGathered& g : gathered)
                if (g.source.uid == uid) return g.answer;
            throw std::runtime_error("no source " + uid);
        }
        std::vector<std::string> titles(const std::string& uid) const {
            std::vector<std::string> found;
            for (const DesktopGathered& g : gathered)
                if (g.source.uid == uid)
                    for (const ReminderItem& item : g.items) found.push_back(item.title);
            return found;
        }
    };
    Timed gather(const std::string& request = "Europe/Berlin") {
        std::vector<DesktopSource> sources;
        for (const auto& [uid, way] : played->ways) sources.push_back({uid, uid, {}, {}, true});
        const auto started = DesktopClock::now();
        Timed timed;
        // A deadline no case reaches by time, even on a loaded machine under
        // the sanitizers: a case plays a source past its deadline instead.
        timed.gathered = gathering->gather(
            sources, "task list", request, [played = played](DesktopLaneRead& read) { played->read(read); },
            DesktopClock::now() + 30s);
        timed.seconds = std::chrono::duration<double>(DesktopClock::now() - started).count();
        return timed;
    }
    // Until a source's lane has ended: it is busy a moment after its answer
    // is in, and a read in that moment does not ask it again.
    void awaitLane(const std::string& uid) const {
        while (lanes->busy(uid)) std::this_thread::sleep_for(5ms);
    }
    // Every source's lane: a read whose other sources are all still busy
    // has nothing that answers, and waits for the one held.
    void awaitLanes() const {
        for (const auto& [uid, way] : played->ways) awaitLane(uid);
    }
    bool announcedWithin(int count, std::chrono::milliseconds within) {
        const auto until = DesktopClock::now() + within;
        while (*announced < count && DesktopClock::now() < until) std::this_thread::sleep_for(5ms);
        return *announced >= count;
    }
};

using Way = PlayedSources::Way;
using Answer = DesktopSourceAnswer;
const double momentAfter = std::chrono::duration<double>(desktopLateSourceWait).count();

TEST(DesktopSourceGathering, ASlowSourceDelaysTheOthersAMomentAtMostAndIsAnnouncedWhenItAnswers) {
    GatheringRig rig;
    rig.played->ways = {{"local", Way::answers}, {"slow", Way::waitsToBeLetGo}};
    rig.played->titles = {{"local", "Feed the cat"}, {"slow", "Call the plumber"}};

    const auto first = rig.gather();
    EXPECT_LT(first.seconds, momentAfter + 0.3);
    EXPECT_EQ(first.answer("local"), Answer::answered);
    EXPECT_EQ(first.titles("local"), std::vector<std::string>{"Feed the cat"});
    EXPECT_EQ(first.answer("slow"), Answer::waiting) << "not unavailable before its deadline";
    EXPECT_TRUE(first.titles("slow").empty()) << "nothing read before";
    rig.awaitLane("local");

    // Read again while its call runs: not asked twice, not waited for.
    const auto meanwhile = rig.gather();
    EXPECT_LT(meanwhile.seconds, 0.2);
    EXPECT_EQ(meanwhile.answer("slow"), Answer::waiting);
    EXPECT_EQ(rig.played->asked["slow"], 1);

    rig.played->release();
    EXPECT_TRUE(rig.announcedWithin(1, 2s));
    rig.played->ways["slow"] = Way::answers;
    rig.awaitLane("slow");
    const auto after = rig.gather();
    EXPECT_EQ(after.answer("slow"), Answer::answered);
    EXPECT_EQ(after.titles("slow"), std::vector<std::string>{"Call the plumber"});
    EXPECT_EQ(rig.played->mostAtOnce, 1);
}

TEST(DesktopSourceGathering, ASourcePastItsDeadlineKeepsWhatItHeldIsNotAwaitedAndIsAnnouncedOnce) {
    GatheringRig rig;
    rig.played->ways = {{"local", Way::answers}, {"team", Way::answers}};
    rig.played->titles = {{"local", "Feed the cat"}, {"team", "Review the budget"}};
    ASSERT_EQ(rig.gather().answer("team"), Answer::answered);
    rig.awaitLanes();

    // The server stops answering: the first read hands on what it held,
    // then its deadline passes and that is announced.
    rig.played->ways["team"] = Way::runsPastItsDeadline;
    const auto stopped = rig.gather();
    EXPECT_EQ(stopped.answer("team"), Answer::waiting);
    EXPECT_EQ(stopped.titles("team"), std::vector<std::string>{"Review the budget"});
    rig.played->release();
    EXPECT_TRUE(rig.announcedWithin(1, 2s));

    // From now on it is tried at each read but not waited for, and the same
    // outcome announces nothing more.
    for (int read = 0; read < 3; ++read) {
        const auto again = rig.gather();
        EXPECT_LT(again.seconds, 0.2) << read;
        EXPECT_EQ(again.answer("team"), Answer::unanswered) << read;
        EXPECT_EQ(again.titles("team"), std::vector<std::string>{"Review the budget"}) << read;
        EXPECT_EQ(again.answer("local"), Answer::answered) << read;
        rig.played->release();
        rig.awaitLanes();
    }
    EXPECT_EQ(*rig.announced, 1);
    EXPECT_EQ(rig.played->asked["team"], 5);

    // It answers again: announced, and read as before.
    rig.played->ways["team"] = Way::waitsToBeLetGo;
    rig.played->titles["team"] = "Review the new budget";
    const auto back = rig.gather();
    EXPECT_EQ(back.answer("team"), Answer::unanswered);
    rig.played->release();
    EXPECT_TRUE(rig.announcedWithin(2, 2s));
    rig.played->ways["team"] = Way::answers;
    rig.awaitLanes();
    const auto read = rig.gather();
    EXPECT_EQ(read.answer("team"), Answer::answered);
    EXPECT_EQ(read.titles("team"), std::vector<std::string>{"Review the new budget"});
}

TEST(DesktopSourceGathering, WhatASourceHeldIsHandedOnOnlyToTheSameQuestionAndTheSameAnswerAnnouncesNothing) {
    GatheringRig rig;
    rig.played->ways = {{"local", Way::answers}, {"slow", Way::answers}};
    rig.played->titles = {{"local", "Feed the cat"}, {"slow", "Call the plumber"}};
    rig.gather();
    rig.awaitLanes();
    rig.played->ways["slow"] = Way::waitsToBeLetGo;

    const auto otherZone = rig.gather("America/New_York");
    EXPECT_EQ(otherZone.answer("slow"), Answer::waiting);
    EXPECT_TRUE(otherZone.titles("slow").empty()) << "an answer to another question";
    rig.played->release();
    EXPECT_TRUE(rig.announcedWithin(1, 2s)) << "its first answer to this question";
    rig.awaitLanes();

    // Always a little slower than the rest, with nothing new: no read after
    // read after read.
    const auto sameAgain = rig.gather("America/New_York");
    EXPECT_EQ(sameAgain.titles("slow"), std::vector<std::string>{"Call the plumber"});
    rig.played->release();
    rig.awaitLanes();
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(*rig.announced, 1);
}

}  // namespace

// A write that finds a read still inside its list waits for the lane, bounded
// by its deadline and by quitting, rather than being refused.
TEST(DesktopSourceLanes, ALaneIsAwaitedUntilItsCallEndsItsDeadlinePassesOrTheLanesQuit) {
    enum class Ends { byItself, byDeadline, byQuit };
    for (const Ends ends : {Ends::byItself, Ends::byDeadline, Ends::byQuit}) {
        SCOPED_TRACE(static_cast<int>(ends));
        auto lanes = std::make_shared<DesktopSourceLanes>();
        std::mutex mutex;
        std::condition_variable moved;
        bool release = false;
        ASSERT_TRUE(lanes->start("list", [&] {
            std::unique_lock lock(mutex);
            moved.wait_for(lock, 10s, [&] { return release; });
        }));
        std::string busyWith;
        EXPECT_FALSE(lanes->start(
            "list", [] {}, "writing", &busyWith));
        EXPECT_EQ(busyWith, "reading");
        std::thread ender([&] {
            std::this_thread::sleep_for(100ms);
            if (ends == Ends::byQuit) lanes->quit();
            if (ends == Ends::byItself) {
                std::lock_guard guard(mutex);
                release = true;
            }
            moved.notify_all();
        });
        const auto started = std::chrono::steady_clock::now();
        lanes->waitUntilFree("list", DesktopClock::now() + (ends == Ends::byDeadline ? 300ms : 10s));
        const auto waited = std::chrono::steady_clock::now() - started;
        EXPECT_GE(waited, ends == Ends::byDeadline ? 300ms : 100ms);
        EXPECT_LT(waited, 5s);
        EXPECT_EQ(lanes->busy("list"), ends != Ends::byItself);
        ender.join();
        {
            std::lock_guard guard(mutex);
            release = true;
        }
        moved.notify_all();
        // The read's thread ends before the test's locals go.
        for (int i = 0; i < 200 && lanes->busy("list"); ++i) std::this_thread::sleep_for(10ms);
        EXPECT_FALSE(lanes->busy("list"));
    }
}
