#pragma once

#include <cstdint>
#include <functional>
#include <map>

class QObject;
class QTimer;

namespace perchlight {

// Cancellable delayed work on the main thread (reconnects, time-outs), behind
// an interface so that tests can move time by hand.
class DelayScheduler {
public:
    using Token = std::uint64_t;
    virtual ~DelayScheduler() = default;
    virtual Token schedule(double seconds, std::function<void()> work) = 0;
    // Cancelling a token that already ran or was cancelled does nothing.
    virtual void cancel(Token token) = 0;
};

// Single-shot Qt timers on the main thread's event loop.
class QtDelayScheduler final : public DelayScheduler {
public:
    QtDelayScheduler() = default;
    ~QtDelayScheduler() override;
    QtDelayScheduler(const QtDelayScheduler&) = delete;
    QtDelayScheduler& operator=(const QtDelayScheduler&) = delete;

    Token schedule(double seconds, std::function<void()> work) override;
    void cancel(Token token) override;

private:
    Token next_ = 1;
    std::map<Token, QTimer*> timers_;
};

}  // namespace perchlight
