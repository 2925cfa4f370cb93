#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "calendarstore/desktop_call_deadlines.h"

namespace perchlight {

// The calls for one source of the desktop store run on a thread of that
// source's own (its lane), one call at a time: a source the store is slow on
// holds up only itself, never another source or the other card. A call left
// behind past its deadline keeps its lane until the library returns, so
// abandoned calls cannot pile up; the lane's thread owns what it uses and is
// never joined. Any thread.
class DesktopSourceLanes : public std::enable_shared_from_this<DesktopSourceLanes> {
public:
    // One started call; `done` is read and written under the lanes' lock,
    // after which the call's own results may be read.
    struct Ticket {
        bool done = false;
    };

    // Starts `call` on the lane of `uid`; none (nothing started) while that
    // lane is still busy with an earlier call.
    std::shared_ptr<Ticket> start(const std::string& uid, std::function<void()> call);
    // Waits until every ticket is done, `deadline` passes or (with
    // `untilQuit`) the lanes quit; whether each one ended comes back in
    // `ended`, in order.
    void wait(const std::vector<std::shared_ptr<Ticket>>& tickets, DesktopClock::time_point deadline,
              std::vector<bool>& ended, bool untilQuit = true);
    // Wakes every waiter for good; calls running go on until they return.
    void quit();
    bool busy(const std::string& uid) const;

private:
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::set<std::string> busy_;
    bool quitting_ = false;
};

}  // namespace perchlight
