#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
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
// ("app.perchlight.<feature>") and the thread.
class SerialExecutor final : public Executor {
public:
    explicit SerialExecutor(std::string label);
    ~SerialExecutor() override;  // finishes the running job, drops the rest (unless released)
    SerialExecutor(const SerialExecutor&) = delete;
    SerialExecutor& operator=(const SerialExecutor&) = delete;

    void post(Job job) override;  // ignored once released
    const std::string& label() const { return label_; }

    // Drops the jobs not yet started and waits at most `limit` for the
    // running one: true when the thread ended, false when it is left behind
    // still running that job (it ends with it; the queue lives on with it).
    // A job that may be left behind must not touch its owner once it is
    // released. Main thread, once.
    bool release(std::chrono::milliseconds limit);

private:
    struct Queue {
        std::mutex mutex;
        std::condition_variable wake;
        std::condition_variable ended;
        std::deque<Job> jobs;
        bool stopping = false;
        bool done = false;
    };
    static void run(const std::shared_ptr<Queue>& queue);

    std::string label_;
    std::shared_ptr<Queue> queue_ = std::make_shared<Queue>();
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
