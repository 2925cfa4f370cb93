#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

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

// For tests: jobs wait until the test runs them.
class ManualExecutor final : public Executor {
public:
    void post(Job job) override;
    std::size_t pending() const;
    bool runNext();   // false when nothing was queued
    std::size_t runAll();  // runs jobs queued while running too

private:
    mutable std::mutex mutex_;
    std::deque<Job> jobs_;
};

}  // namespace perchlight
