#include "platform/executor.h"

#include <pthread.h>

namespace perchlight {

SerialExecutor::SerialExecutor(std::string label) : label_(std::move(label)), worker_([this] { run(); }) {
    // Thread names are limited to 15 characters: keep the feature's end.
    std::string name = label_.size() > 15 ? label_.substr(label_.size() - 15) : label_;
    pthread_setname_np(worker_.native_handle(), name.c_str());
}

SerialExecutor::~SerialExecutor() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        jobs_.clear();
    }
    wake_.notify_all();
    worker_.join();
}

void SerialExecutor::post(Job job) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void SerialExecutor::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
    }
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

std::size_t ManualExecutor::runAll() {
    std::size_t count = 0;
    while (runNext()) ++count;
    return count;
}

}  // namespace perchlight
