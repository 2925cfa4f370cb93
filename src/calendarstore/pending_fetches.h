#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include <QObject>
#include <QTimer>

#include "core/cancellation.h"

namespace perchlight {

// The reads a store has not answered yet: each one's completion, its
// cancellation token and its time-out. A read still running when its time
// is up is cancelled and answered at once, so a store stuck on a slow disk
// or a hung service never leaves its card waiting. Main thread only.
template <typename Result>
class PendingFetches {
public:
    using Completion = std::function<void(Result)>;

    struct Started {
        std::uint64_t id = 0;
        CancellationToken cancellation;
    };

    // `owner` is the store (its thread runs the time-outs); a read that
    // runs out of time is answered `timedOut`.
    PendingFetches(QObject* owner, Result timedOut) : owner_(owner), timedOut_(std::move(timedOut)) {}
    ~PendingFetches() { cancelAll(); }
    PendingFetches(const PendingFetches&) = delete;
    PendingFetches& operator=(const PendingFetches&) = delete;

    Started start(Completion completion, double timeoutSeconds) {
        const std::uint64_t id = nextID_++;
        Fetch& fetch = pending_[id];
        fetch.completion = std::move(completion);
        // The timer goes with the read's answer, so a read answered in time
        // leaves no wake-up behind.
        fetch.timeout.reset(new QTimer);
        fetch.timeout->setSingleShot(true);
        QObject::connect(fetch.timeout.get(), &QTimer::timeout, owner_, [this, id] {
            cancel(id);
            resolve(id, timedOut_);
        });
        fetch.timeout->start(static_cast<int>(timeoutSeconds * 1000));
        return {id, fetch.cancellation};
    }

    bool isPending(std::uint64_t id) const { return pending_.count(id) > 0; }

    // Stops every read in flight without answering it (the store is going).
    void cancelAll() {
        for (auto& [id, fetch] : pending_) fetch.cancellation.cancel();
    }

    // Answers the read, once: a late answer after a time-out is dropped.
    void resolve(std::uint64_t id, Result result) {
        const auto found = pending_.find(id);
        if (found == pending_.end()) return;
        Completion completion = std::move(found->second.completion);
        pending_.erase(found);
        if (completion) completion(std::move(result));
    }

    // Cancels every read in flight and answers it `result`.
    void resolveAll(const Result& result) {
        std::vector<std::uint64_t> ids;
        for (auto& [id, fetch] : pending_) {
            fetch.cancellation.cancel();
            ids.push_back(id);
        }
        for (const std::uint64_t id : ids) resolve(id, result);
    }

private:
    // A timer may be let go of from its own time-out, so it is deleted later.
    struct LaterDeleter {
        void operator()(QTimer* timer) const {
            timer->stop();
            timer->deleteLater();
        }
    };
    struct Fetch {
        Completion completion;
        CancellationToken cancellation;
        std::unique_ptr<QTimer, LaterDeleter> timeout;
    };

    void cancel(std::uint64_t id) {
        if (const auto found = pending_.find(id); found != pending_.end()) found->second.cancellation.cancel();
    }

    QObject* owner_;
    Result timedOut_;
    std::map<std::uint64_t, Fetch> pending_;
    std::uint64_t nextID_ = 1;
};

}  // namespace perchlight
