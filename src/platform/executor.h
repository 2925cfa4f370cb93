#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace perchlight {

// Where blocking work runs. Results come back to the main thread through
// postToMain (main_thread.h), never by touching models from the job.
class Executor {
public:
    using Job = std::function<void()>;
    virtual ~Executor() = default;
    virtual void post(Job job) = 0;
};

// One worker thread running jobs in order. The label names the queue
// ("app.perchlight.<feature>") and the thread (as shownThreadName says).
class SerialExecutor final : public Executor {
public:
    explicit SerialExecutor(std::string label);
    ~SerialExecutor() override;  // finishes the running job, drops the rest
    SerialExecutor(const SerialExecutor&) = delete;
    SerialExecutor& operator=(const SerialExecutor&) = delete;

    void post(Job job) override;
    const std::string& label() const { return label_; }

private:
    void run();

    std::string label_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    std::thread worker_;
};

// A thread for every job in flight, so no job ever waits behind a running
// one (a slow remote machine must not hold up the local session). Threads
// that stay idle for `idleTimeout` end; the next job starts a new one.
class ConcurrentExecutor final : public Executor {
public:
    explicit ConcurrentExecutor(std::string label, std::chrono::milliseconds idleTimeout = std::chrono::seconds(5));
    ~ConcurrentExecutor() override;  // runs every job already posted, then joins
    ConcurrentExecutor(const ConcurrentExecutor&) = delete;
    ConcurrentExecutor& operator=(const ConcurrentExecutor&) = delete;

    void post(Job job) override;  // ignored once destruction began
    const std::string& label() const { return label_; }
    std::size_t threadCount() const;  // live threads, for tests

private:
    void run();
    std::vector<std::thread> takeFinishedLocked();

    std::string label_;
    std::chrono::milliseconds idleTimeout_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    std::size_t idle_ = 0;  // threads waiting for a job
    bool stopping_ = false;
    std::vector<std::thread> threads_;
    std::vector<std::thread::id> finished_;  // ended, not yet joined
};

// For tests: jobs wait until the test runs them.
class ManualExecutor final : public Executor {
public:
    void post(Job job) override;
    std::size_t pending() const;
    bool runNext();  // false when nothing was queued
    std::size_t runAll();  // runs jobs queued while running too

private:
    mutable std::mutex mutex_;
    std::deque<Job> jobs_;
};

}  // namespace perchlight
