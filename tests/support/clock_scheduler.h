/*
 * Work is queued with a due time on a simulated clock, and advance() runs it on the caller's
 * thread, so delays can be tested without waiting.
 */
#pragma once

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/delay_scheduler.h"

namespace perchlight::testing {

// Delayed work on a clock that moves only when the test says so.
class ClockScheduler final : public DelayScheduler {
public:
    Token schedule(double seconds, std::function<void()> work) override {
        items_.push_back({next_, now_ + seconds, std::move(work)});
        return next_++;
    }
    void cancel(Token token) override {
        std::erase_if(items_, [token](const Item& item) { return item.token == token; });
    }
    // Moves the clock, running what falls due in time order.
    void advance(double seconds) {
        const double end = now_ + seconds;
        while (true) {
            // Among equal times min_element picks the first, so ties run in the order they were
            // scheduled.
            auto due = std::min_element(items_.begin(), items_.end(),
                                        [](const Item& a, const Item& b) { return a.at < b.at; });
            // The slack absorbs rounding: ten advances of 0.1 sum to just under 1, yet must run
            // work due at 1.
            if (due == items_.end() || due->at > end + 1e-9) break;
            now_ = due->at;
            // Taken out before it runs, since the work may schedule or cancel and so invalidate
            // the iterator.
            auto work = std::move(due->work);
            items_.erase(due);
            work();
        }
        now_ = end;
    }
    std::size_t pending() const { return items_.size(); }

private:
    struct Item {
        Token token;
        double at;
        std::function<void()> work;
    };
    std::vector<Item> items_;
    double now_ = 0;
    Token next_ = 1;
};

}  // namespace perchlight::testing
