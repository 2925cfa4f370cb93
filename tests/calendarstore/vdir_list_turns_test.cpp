#include "calendarstore/vdir_list_turns.h"

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

using namespace perchlight;
using namespace std::chrono_literals;

// A list's turn is had by one at a time; another list's is free meanwhile.
// A waiter has it as soon as it is given back, and gives up when cancelled
// or past its longest wait, without it.
TEST(VdirListTurns, OneWriterOfAListAtATimeAndAWaitThatEnds) {
    VdirListTurns turns(400ms);
    auto held = turns.take("/cal", "home");
    ASSERT_TRUE(held);
    EXPECT_TRUE(turns.take("/cal", "work")) << "another list";
    EXPECT_TRUE(turns.take("/other", "home")) << "another folder";
    EXPECT_EQ(turns.held(), 1u);

    std::atomic<bool> had = false;
    std::thread waiter([&] { had = turns.take("/cal", "home").has_value(); });
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(had);
    held.reset();
    waiter.join();
    EXPECT_TRUE(had);
    EXPECT_EQ(turns.held(), 0u) << "given back by the waiter too";

    const auto again = turns.take("/cal", "home");
    ASSERT_TRUE(again);
    CancellationToken cancelled;
    cancelled.cancel();
    auto began = std::chrono::steady_clock::now();
    EXPECT_FALSE(turns.take("/cal", "home", cancelled));
    EXPECT_LT(std::chrono::steady_clock::now() - began, 200ms);
    began = std::chrono::steady_clock::now();
    EXPECT_FALSE(turns.take("/cal", "home"));
    const auto waited = std::chrono::steady_clock::now() - began;
    EXPECT_GE(waited, 400ms);
    EXPECT_LT(waited, 2s);
    EXPECT_EQ(turns.held(), 1u);
}
