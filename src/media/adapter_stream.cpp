/*
 * Runs a child process with a reader thread that passes its output and exit status to the
 * callbacks. The reader blocks on the output and wakeFd_ together; once the output closes it
 * checks periodically for the exit instead. A stop request sets a flag and makes wakeFd_ readable,
 * after which the reader itself stops the child.
 */
#include "media/adapter_stream.h"

#include <cstdint>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "platform/thread_name.h"

namespace perchlight {

namespace {
// While output is closed but the process lives on (rare), look this often.
constexpr int exitPollMilliseconds = 50;
}  // namespace

std::unique_ptr<AdapterStream> AdapterStream::launch(const SpawnOptions& options, Callbacks callbacks,
                                                     std::string* error) {
    const int wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0) {
        if (error) *error = "eventfd failed";
        return nullptr;
    }
    auto child = ChildProcess::spawn(options, error);
    if (!child) {
        ::close(wakeFd);
        return nullptr;
    }
    std::unique_ptr<AdapterStream> stream(new AdapterStream());
    stream->child_ = std::move(child);
    stream->callbacks_ = std::move(callbacks);
    stream->wakeFd_ = wakeFd;
    // Started after child_, callbacks_ and wakeFd_ are set, since read() uses them without a lock.
    // The raw pointer stays valid because the destructor joins the thread.
    stream->reader_ = std::thread([raw = stream.get()] { raw->read(); });
    nameThread(stream->reader_.native_handle(), "app.perchlight.adapter-reader");
    return stream;
}

AdapterStream::~AdapterStream() {
    requestStop();
    // The join precedes the close because the reader may still be waiting on the descriptor. The
    // destructor must not run inside a callback: a thread cannot join itself.
    if (reader_.joinable()) reader_.join();
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

void AdapterStream::requestStop() {
    // Set before the write, so a reader woken by the descriptor finds the flag already true.
    stopRequested_.store(true);
    if (wakeFd_ < 0) return;
    const std::uint64_t one = 1;
    // Only an overflowing counter could make this fail, and a stop adds 1.
    [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
}

void AdapterStream::read() {
    std::string chunk;
    bool outputEnded = false;
    while (!stopRequested_.load()) {
        chunk.clear();
        const auto result = child_->readSome(chunk, nullptr, -1, ChildProcess::defaultReadChunk, wakeFd_);
        if (result == ChildProcess::ReadResult::data) {
            if (!stopRequested_.load() && callbacks_.onOutput) callbacks_.onOutput(std::move(chunk));
            continue;
        }
        if (result == ChildProcess::ReadResult::endOfFile || result == ChildProcess::ReadResult::error) {
            outputEnded = true;
            break;
        }
    }
    // Output closed: only the process's end is reported, whenever it comes.
    while (outputEnded && !stopRequested_.load()) {
        if (const auto status = child_->tryWait()) {
            if (!stopRequested_.load() && callbacks_.onExit) callbacks_.onExit(*status);
            finished_.store(true);
            return;
        }
        // Serves as both retry delay and stop signal: it times out after 50 ms, or returns early
        // when wakeFd_ becomes readable.
        pollfd wake{wakeFd_, POLLIN, 0};
        ::poll(&wake, 1, exitPollMilliseconds);
    }
    child_->stop(1.0);
    finished_.store(true);
}

}  // namespace perchlight
