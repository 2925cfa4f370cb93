#pragma once

#include <atomic>
#include <memory>

namespace perchlight {

// A cancelled flag shared by a caller and a blocking run; the worker checks it
// between steps. Copies share one flag.
class CancellationToken {
public:
    CancellationToken() : state_(std::make_shared<std::atomic<bool>>(false)) {}

    void cancel() const { state_->store(true, std::memory_order_release); }
    bool isCancelled() const { return state_->load(std::memory_order_acquire); }
    // Whether both are copies of one token: an operation's answer counts only
    // while its token is still the current one.
    bool sameAs(const CancellationToken& other) const { return state_ == other.state_; }

private:
    std::shared_ptr<std::atomic<bool>> state_;
};

using AutomationCancellation = CancellationToken;
using UsageCancellation = CancellationToken;
using ReminderCancellation = CancellationToken;
using KestrixCancellation = CancellationToken;

}  // namespace perchlight
