#include "media/adapter_stream.h"

#include <chrono>

#include <signal.h>

namespace perchlight {

namespace {
// The reader blocks on the pipe; a stop request wakes it by ending the
// process, and the slice only bounds the wait for one that ignores SIGTERM.
constexpr int readSliceMilliseconds = 1000;
// While output is closed but the process lives on (rare), look this often.
constexpr int exitPollMilliseconds = 50;
}  // namespace

std::unique_ptr<AdapterStream> AdapterStream::launch(const SpawnOptions& options, Callbacks callbacks,
                                                     std::string* error) {
    auto child = ChildProcess::spawn(options, error);
    if (!child) return nullptr;
    std::unique_ptr<AdapterStream> stream(new AdapterStream());
    stream->child_ = std::move(child);
    stream->callbacks_ = std::move(callbacks);
    stream->reader_ = std::thread([raw = stream.get()] { raw->read(); });
    return stream;
}

AdapterStream::~AdapterStream() {
    requestStop();
    if (reader_.joinable()) reader_.join();
}

void AdapterStream::requestStop() {
    stopRequested_.store(true);
    std::unique_lock lock(reapMutex_, std::try_to_lock);
    // A busy lock means the reader is reaping or stopping the process itself.
    if (lock.owns_lock() && !reaped_ && child_) ::kill(-child_->pid(), SIGTERM);
}

void AdapterStream::read() {
    std::string chunk;
    while (!stopRequested_.load()) {
        chunk.clear();
        const auto result = child_->readSome(chunk, nullptr, readSliceMilliseconds);
        if (result == ChildProcess::ReadResult::data) {
            if (!stopRequested_.load() && callbacks_.onOutput) callbacks_.onOutput(std::move(chunk));
            continue;
        }
        if (result == ChildProcess::ReadResult::endOfFile || result == ChildProcess::ReadResult::error) break;
    }
    // Output closed: only the process's end is reported, whenever it comes.
    while (!stopRequested_.load()) {
        std::optional<int> status;
        {
            std::lock_guard lock(reapMutex_);
            status = child_->tryWait();
            reaped_ = status.has_value();
        }
        if (status) {
            if (!stopRequested_.load() && callbacks_.onExit) callbacks_.onExit(*status);
            finished_.store(true);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(exitPollMilliseconds));
    }
    {
        std::lock_guard lock(reapMutex_);
        child_->stop(1.0);
        reaped_ = true;
    }
    finished_.store(true);
}

}  // namespace perchlight
