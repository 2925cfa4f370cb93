#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <map>
#include <string>
#include <vector>

#include "desktopcalendars/desktop_call_deadlines.h"

namespace perchlight {

// The calls for one source of the desktop store run on a thread of that
// source's own (its lane), one call at a time: a source the store is slow on
// holds up only itself, never another source or the other card. A call left
// behind past its deadline keeps its lane until the library returns, so
// abandoned calls cannot pile up; the lane's thread owns what it uses and is
// never joined. Any thread.
class DesktopSourceLanes : public std::enable_shared_from_this<DesktopSourceLanes> {
public:
    // One started call; `done` and `afterwards` are read and written under
    // the lanes' lock, after which the call's own results may be read.
    struct Ticket {
        bool done = false;
        std::function<void()> afterwards;
    };

    // Starts `call`, which is `what` ("reading", "writing"), on the lane of
    // `uid`; none (nothing started) while that lane is still busy with an
    // earlier call, whose `what` then comes back in `busyWith`.
    std::shared_ptr<Ticket> start(const std::string& uid, std::function<void()> call, std::string what = "reading",
                                  std::string* busyWith = nullptr);
    // Stops waiting for a call that has not ended: `afterwards` then runs on
    // its lane once it has (and the lane is free). False, keeping nothing,
    // when it has ended already and its results may be read now.
    bool letGo(const std::shared_ptr<Ticket>& ticket, std::function<void()> afterwards);
    // Waits until every ticket is done, `deadline` passes or (with
    // `untilQuit`) the lanes quit; whether each one ended comes back in
    // `ended`, in order.
    void wait(const std::vector<std::shared_ptr<Ticket>>& tickets, DesktopClock::time_point deadline,
              std::vector<bool>& ended, bool untilQuit = true);
    // Waits until the lane of `uid` has no call, `deadline` passes or the
    // lanes quit.
    void waitUntilFree(const std::string& uid, DesktopClock::time_point deadline);
    // Wakes every waiter for good; calls running go on until they return.
    void quit();
    bool busy(const std::string& uid) const;

private:
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::map<std::string, std::string> busy_;  // uid -> what its call is
    bool quitting_ = false;
};

}  // namespace perchlight
