/*
 * Reads several sources at once, each on its own lane, and returns one answer per source within a
 * limited time. `gather()` starts the calls and waits; `ended()` runs on the lane after each read,
 * keeps the result in `known_` and wakes the waiting. A source that is not done in time is handed
 * on with its last kept answer to the same request, and if its call later ends with something new,
 * `announce_` tells the owner that another read is worthwhile. `mutex_` guards `known_`,
 * `quitting_` and the calls' flags.
 */
#include "desktopcalendars/desktop_source_gathering.h"

#include <algorithm>

#include "calendarstore/calendarstore_log.h"
#include "desktopcalendars/desktop_source_lanes.h"
#include "desktopcalendars/desktop_store_session.h"

namespace perchlight {

// One source's call of one read, from its lane.
struct DesktopSourceGathering::Call {
    // The lane fills this without the lock; `gather()` looks at the result only after seeing
    // `finished` under the lock.
    DesktopLaneRead read;
    std::string what;
    std::string request;
    DesktopClock::time_point deadline;
    bool finished = false;  // under the lock, like what follows
    bool handedOn = false;  // its read answered without it
};

// A cancelled call is not also taken for a lost service, so `cutShort` and `lost` are never both
// set. `failed` is set in each case, which is why readers test the other two first. The result is
// always true, and `error` stays the caller's to free.
bool DesktopLaneRead::failedWith(GError* error, DesktopTimedCall& call, const char* otherwise) {
    cutShort = call.cutShort();
    lost = !cutShort && desktopServiceLost(error);
    failed = true;
    message = cutShort ? "the calendar service did not answer in time" : error ? error->message : otherwise;
    return true;
}

DesktopSourceGathering::DesktopSourceGathering(std::shared_ptr<DesktopSourceLanes> lanes,
                                               std::function<void()> announce)
    : lanes_(std::move(lanes)), announce_(std::move(announce)) {}

// Call with `mutex_` held. Warns once, then logs quietly until `becomeAnswering()` clears the
// mark. A standing `failure` is left as it is, and `handOn()` ranks it first.
void DesktopSourceGathering::becomeUnanswered(const std::string& uid, Known& known, const std::string& message) {
    if (known.unanswered) {
        qCDebug(calendarStoreLog()) << "Desktop" << known.what.c_str() << uid.c_str()
                                    << "still does not answer:" << message.c_str();
        return;
    }
    known.unanswered = true;
    qCWarning(calendarStoreLog()) << "Desktop" << known.what.c_str() << uid.c_str()
                                  << "does not answer:" << message.c_str()
                                  << "- shown as last read, and tried again at each read";
}

void DesktopSourceGathering::becomeFailed(const std::string& uid, Known& known, const std::string& message) {
    // An empty `failure` means that nothing failed, so a refusal without a message needs some text
    // to be remembered by.
    const std::string said = message.empty() ? "refused" : message;
    if (known.failure == said) {
        qCDebug(calendarStoreLog()) << "Desktop" << known.what.c_str() << uid.c_str()
                                    << "still left out:" << said.c_str();
        return;
    }
    known.failure = said;
    qCWarning(calendarStoreLog()) << "Desktop" << known.what.c_str() << uid.c_str() << "left out:" << said.c_str();
}

void DesktopSourceGathering::becomeAnswering(const std::string& uid, Known& known) {
    if (known.unanswered || !known.failure.empty())
        qCWarning(calendarStoreLog()) << "Desktop" << known.what.c_str() << uid.c_str() << "answers again";
    known.unanswered = false;
    known.failure.clear();
    known.refusedWrite.clear();
}

void DesktopSourceGathering::failed(const std::string& uid, const char* what, const std::string& message) {
    std::lock_guard guard(mutex_);
    Known& known = known_[uid];
    known.what = what;
    // Said once, as a read's refusal is; what the reads show stays theirs.
    const std::string said = message.empty() ? "refused" : message;
    if (known.failure == said || known.refusedWrite == said) {
        qCDebug(calendarStoreLog()) << "Desktop" << what << uid.c_str() << "still left out:" << said.c_str();
        return;
    }
    known.refusedWrite = said;
    qCWarning(calendarStoreLog()) << "Desktop" << what << uid.c_str() << "left out:" << said.c_str();
}

// Returns whether to announce, and leaves the announcing to the caller, so that it happens after
// the lock is released.
bool DesktopSourceGathering::ended(Call& call) {
    const std::string& uid = call.read.source.uid;
    std::lock_guard guard(mutex_);
    call.finished = true;
    ended_.notify_all();
    Known& known = known_[uid];
    known.what = call.what;
    // A later `gather()` may have put a newer call here, whose mark must stay.
    if (known.running.get() == &call) known.running.reset();
    const DesktopLaneRead& read = call.read;
    // The session follows a service's return and announces it; quitting
    // cancels what was still running.
    if (read.lost || quitting_) return false;
    DesktopSourceAnswer now = DesktopSourceAnswer::answered;
    bool changed = true;
    if (read.cutShort) {
        becomeUnanswered(uid, known, read.message);
        now = DesktopSourceAnswer::unanswered;
        changed = known.handedOn != now;
    } else if (read.failed) {
        becomeFailed(uid, known, read.message);
        now = DesktopSourceAnswer::failed;
        changed = known.handedOn != now;
    } else {
        // A source always a little slower than the rest hands on its last
        // answer at each read: only a new one is worth another read.
        changed = known.handedOn != DesktopSourceAnswer::waiting || !known.hasAnswer || known.request != call.request ||
                  known.items != read.items ||
                  !std::equal(known.events.begin(), known.events.end(), read.events.begin(), read.events.end());
        // The comparison above needs the old values, so the kept answer is replaced only after it.
        becomeAnswering(uid, known);
        known.request = call.request;
        known.hasAnswer = true;
        known.items = read.items;
        known.events = read.events;
    }
    // A call not yet handed on is still `gather()`'s to deliver. Noting `now` keeps a source that
    // times out again in the same way from being announced twice.
    if (!call.handedOn || !changed) return false;
    known.handedOn = now;
    return true;
}

// Call with `mutex_` held. Starts from `waiting`; a failure outranks silence and hands on no
// items. Otherwise the kept items go along, but only if they answered this same `request`: after a
// change of request the lists are empty.
DesktopGathered DesktopSourceGathering::handOn(const DesktopSource& source, Known& known, const std::string& request) {
    DesktopGathered gathered{source, DesktopSourceAnswer::waiting, {}, {}};
    // A call stuck in the library past its deadline keeps its lane busy:
    // the source does not answer, whatever its call may still do.
    if (known.running && DesktopClock::now() > known.running->deadline + desktopLateSourceWait)
        becomeUnanswered(source.uid, known, "its last call is still inside the calendar service");
    if (!known.failure.empty()) gathered.answer = DesktopSourceAnswer::failed;
    else if (known.unanswered) gathered.answer = DesktopSourceAnswer::unanswered;
    if (gathered.answer != DesktopSourceAnswer::failed && known.hasAnswer && known.request == request) {
        gathered.items = known.items;
        gathered.events = known.events;
    }
    return gathered;
}

std::vector<DesktopGathered> DesktopSourceGathering::gather(std::vector<DesktopSource> sources, const char* what,
                                                            const std::string& request, const Read& read,
                                                            DesktopClock::time_point deadline) {
    std::vector<std::shared_ptr<Call>> calls;
    for (DesktopSource& source : sources) {
        auto call = std::make_shared<Call>();
        call->read.source = source;
        call->what = what;
        call->request = request;
        call->deadline = deadline;
        // The closure's share of this object keeps it alive until the call ends, even if its owner
        // has let go.
        const auto ticket = lanes_->start(source.uid, [self = shared_from_this(), call, read] {
            read(call->read);
            if (self->ended(*call) && self->announce_) self->announce_();
        });
        if (ticket) {
            std::lock_guard guard(mutex_);
            // The lane may have run the call to its end already.
            Known& known = known_[source.uid];
            known.what = what;
            // `ended()` has already passed for a finished call and would not clear the mark, so
            // `handOn()` could later take the source for stuck.
            if (!call->finished) known.running = call;
        }
        // A null entry keeps `calls` in step with `sources`; that source is not waited for.
        calls.push_back(ticket ? std::move(call) : nullptr);
    }

    std::unique_lock lock(mutex_);
    // A source that ran past its deadline before is not waited for: it is
    // tried, and announced should it answer.
    const auto awaited = [&](std::size_t i) {
        const auto known = known_.find(sources[i].uid);
        return known == known_.end() || !known->second.unanswered;
    };
    // Calls cut short at the deadline get half a second to return and be counted.
    const DesktopClock::time_point last = deadline + std::chrono::milliseconds(500);
    std::size_t answers = 0;
    DesktopClock::time_point lastAnswer{};
    while (!quitting_) {
        std::size_t finished = 0;
        bool all = true;
        for (std::size_t i = 0; i < calls.size(); ++i) {
            if (calls[i] && calls[i]->finished) ++finished;
            else if (calls[i] && awaited(i)) all = false;
        }
        if (all) break;
        const DesktopClock::time_point now = DesktopClock::now();
        // Each newly seen answer restarts the short wait. With none, the limit is `last`; after
        // one seen at time t it is t plus `desktopLateSourceWait`, but no later than `last`.
        if (finished > answers) {
            answers = finished;
            lastAnswer = now;
        }
        // The rest get a moment after the last answer, as long as answers keep coming.
        const DesktopClock::time_point until = answers ? std::min(last, lastAnswer + desktopLateSourceWait) : last;
        if (now >= until) break;
        // Waking proves nothing by itself, as another gathering's call may have ended, so the loop
        // counts again.
        ended_.wait_until(lock, until);
    }

    std::vector<DesktopGathered> gathered;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        Known& known = known_[sources[i].uid];
        known.what = what;
        const std::shared_ptr<Call>& call = calls[i];
        if (call && call->finished) {
            const DesktopLaneRead& done = call->read;
            DesktopGathered answer{done.source, DesktopSourceAnswer::answered, done.items,
                                   CalendarEventList(done.events)};
            if (done.lost) answer.answer = DesktopSourceAnswer::lost;
            else if (done.cutShort) answer = handOn(done.source, known, request);
            else if (done.failed) answer.answer = DesktopSourceAnswer::failed;
            known.handedOn = answer.answer;
            gathered.push_back(std::move(answer));
            continue;
        }
        // Set under the same hold of the lock as the test of `finished`, so a call ending later
        // finds it in `ended()` and no answer falls between the two.
        if (call) call->handedOn = true;
        gathered.push_back(handOn(sources[i], known, request));
        known.handedOn = gathered.back().answer;
    }
    // What was kept of a source no longer read goes with it.
    std::erase_if(known_, [&](const auto& entry) {
        // Only entries of this kind are dropped, since `sources` says nothing about the others.
        // One with a running call stays until a later gathering.
        return entry.second.what == what && !entry.second.running &&
               std::none_of(sources.begin(), sources.end(),
                            [&](const DesktopSource& source) { return source.uid == entry.first; });
    });
    return gathered;
}

void DesktopSourceGathering::quit() {
    {
        // Taking the lock keeps the flag from changing between a waiter's check and its sleep,
        // where the wakeup would be missed.
        std::lock_guard guard(mutex_);
        quitting_ = true;
    }
    ended_.notify_all();
}

}  // namespace perchlight
