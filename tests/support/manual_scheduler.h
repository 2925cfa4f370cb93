#pragma once

// Delayed work and a wall clock that move only when a test says so; shared by
// the tests of every service that retries or refreshes on a delay.

#include <algorithm>
#include <functional>
#include <vector>

#include "core/clock.h"
#include "core/date.h"
#include "platform/delay_scheduler.h"

namespace perchlight::testing {

// Delayed work that runs only when the test fires it.
class ManualScheduler final : public DelayScheduler {
public:
    struct Item {
        Token token;
        double delay;
        std::function<void()> work;
    };

    Token schedule(double seconds, std::function<void()> work) override {
        items.push_back({next_, seconds, std::move(work)});
        return next_++;
    }
    void cancel(Token token) override {
        std::erase_if(items, [token](const Item& item) { return item.token == token; });
    }

    std::vector<double> delays() const {
        std::vector<double> out;
        for (const auto& item : items) out.push_back(item.delay);
        return out;
    }
    // Runs the first item with this delay; false when there is none.
    bool fire(double delay) {
        const auto found =
            std::find_if(items.begin(), items.end(), [delay](const Item& i) { return i.delay == delay; });
        if (found == items.end()) return false;
        auto work = std::move(found->work);
        items.erase(found);
        work();
        return true;
    }

    std::vector<Item> items;

private:
    Token next_ = 1;
};

// A wall clock the test moves by hand.
struct ManualClock {
    Date date = Date::fromUnix(1'700'000'000);
    WallClock function() {
        return [this] { return date; };
    }
};

}  // namespace perchlight::testing
