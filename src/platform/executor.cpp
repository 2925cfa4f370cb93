/*
 * Runs posted jobs in three ways: on one worker in order, on a set of threads that grows when a
 * job would have to wait, or by hand. Each executor guards its queue with a mutex and runs jobs
 * with it unlocked, so a job may itself post. The serial worker holds only the shared queue and
 * can outlive its executor; concurrent threads use the executor itself, so its destructor must
 * join them.
 */
#include "platform/executor.h"

#include <pthread.h>

namespace perchlight {

namespace {

// Thread names are limited to 15 characters: keep the feature's end.
void nameThread(std::thread& thread, const std::string& label) {
    // Linux rejects longer names and would leave the thread's name as it was.
    // "app.perchlight.windows" becomes "chlight.windows".
    std::string name = label.size() > 15 ? label.substr(label.size() - 15) : label;
    pthread_setname_np(thread.native_handle(), name.c_str());
}

void joinAll(std::vector<std::thread>& threads) {
    for (auto& thread : threads)
        if (thread.joinable()) thread.join();
}

}  // namespace

// The worker copies the shared_ptr, so queue_ must be declared before worker_ to exist when the
// thread starts.
SerialExecutor::SerialExecutor(std::string label)
    : label_(std::move(label)), worker_([queue = queue_] { run(queue); }) {
    nameThread(worker_, label_);
}

SerialExecutor::~SerialExecutor() {
    if (!worker_.joinable()) return;  // released
    {
        // The worker looks at stopping between jobs only, so the join below waits for a running
        // job without a time limit.
        std::lock_guard lock(queue_->mutex);
        queue_->stopping = true;
        queue_->jobs.clear();
    }
    queue_->wake.notify_all();
    worker_.join();
}

bool SerialExecutor::release(std::chrono::milliseconds limit) {
    if (!worker_.joinable()) return true;
    std::unique_lock lock(queue_->mutex);
    queue_->stopping = true;
    // Dropped outside the lock: a job's captures may be large.
    std::deque<Job> dropped = std::move(queue_->jobs);
    queue_->wake.notify_all();
    // Waiting gives up the mutex, which the worker needs to set done. On a timeout the result is
    // done's value at that moment.
    const bool ended = queue_->ended.wait_for(lock, limit, [this] { return queue_->done; });
    // Needed explicitly: dropped was declared after lock, so it is destroyed first and would
    // otherwise go while the mutex is held.
    lock.unlock();
    if (ended) worker_.join();
    else worker_.detach();
    return ended;
}

void SerialExecutor::post(Job job) {
    {
        std::lock_guard lock(queue_->mutex);
        if (queue_->stopping) return;
        queue_->jobs.push_back(std::move(job));
    }
    queue_->wake.notify_one();
}

void SerialExecutor::run(const std::shared_ptr<Queue>& queue) {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(queue->mutex);
            queue->wake.wait(lock, [&queue] { return queue->stopping || !queue->jobs.empty(); });
            // Tested before the queue, so stopping wins over jobs that are still waiting.
            if (queue->stopping) {
                queue->done = true;
                queue->ended.notify_all();
                return;
            }
            job = std::move(queue->jobs.front());
            queue->jobs.pop_front();
        }
        // A job must not throw: an exception leaving the thread function ends the process.
        job();
    }
}

ConcurrentExecutor::ConcurrentExecutor(std::string label, std::chrono::milliseconds idleTimeout)
    : label_(std::move(label)), idleTimeout_(idleTimeout) {}

ConcurrentExecutor::~ConcurrentExecutor() {
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // Includes threads listed in finished_, as those stay in threads_ until joined.
        threads = std::move(threads_);
    }
    wake_.notify_all();
    joinAll(threads);
}

void ConcurrentExecutor::post(Job job) {
    std::vector<std::thread> finished;
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        finished = takeFinishedLocked();
        jobs_.push_back(std::move(job));
        // idle_ still counts a thread that was notified but has not woken. With one idle thread
        // and two quick posts, the second sees 1 idle against 2 jobs and starts a thread.
        if (idle_ >= jobs_.size()) {
            wake_.notify_one();
        } else {
            threads_.emplace_back([this] { run(); });
            nameThread(threads_.back(), label_);
        }
    }
    joinAll(finished);  // they have left run(), so this returns at once
}

std::size_t ConcurrentExecutor::threadCount() const {
    std::lock_guard lock(mutex_);
    return threads_.size() - finished_.size();
}

// Call with mutex_ held. Both lists shrink together, which keeps the subtraction in threadCount
// right; the caller joins the returned threads.
std::vector<std::thread> ConcurrentExecutor::takeFinishedLocked() {
    std::vector<std::thread> taken;
    for (auto id : finished_) {
        for (auto it = threads_.begin(); it != threads_.end(); ++it) {
            if (it->get_id() != id) continue;
            taken.push_back(std::move(*it));
            threads_.erase(it);
            break;
        }
    }
    finished_.clear();
    return taken;
}

void ConcurrentExecutor::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // Checked before stopping_, so jobs already queued still run during destruction.
        if (!jobs_.empty()) {
            Job job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            job();
            job = nullptr;  // release captures before taking the lock
            lock.lock();
            continue;
        }
        if (stopping_) break;
        ++idle_;
        // Returns the predicate's value, so a job arriving right at the timeout is still taken
        // rather than left without a thread.
        bool woken = wake_.wait_for(lock, idleTimeout_, [this] { return stopping_ || !jobs_.empty(); });
        --idle_;
        if (!woken) break;
    }
    // During destruction the destructor owns and joins every thread.
    if (!stopping_) finished_.push_back(std::this_thread::get_id());
}

void ManualExecutor::post(Job job) {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
}

std::size_t ManualExecutor::pending() const {
    std::lock_guard lock(mutex_);
    return jobs_.size();
}

bool ManualExecutor::runNext() {
    Job job;
    {
        std::lock_guard lock(mutex_);
        if (jobs_.empty()) return false;
        job = std::move(jobs_.front());
        jobs_.pop_front();
    }
    job();
    return true;
}

// A job that always posts another keeps this from returning.
std::size_t ManualExecutor::runAll() {
    std::size_t count = 0;
    while (runNext()) ++count;
    return count;
}

}  // namespace perchlight
