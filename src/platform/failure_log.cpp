/*
 * Passes failure messages to one process-wide listener held in an atomic pointer; the two log
 * functions differ only in the warning flag they send.
 */
#include "platform/failure_log.h"

#include <atomic>
#include <cstring>

namespace perchlight {
namespace {

std::atomic<FailureListener> failureListener{nullptr};

void tellFailureListener(FailureArea area, bool warning, const std::string& message) {
    // Loaded once into a local, so the pointer tested is the one called even if another thread
    // stores null in between.
    if (const FailureListener listener = failureListener.load(std::memory_order_acquire))
        listener(area, warning, message);
}

}  // namespace

void setFailureListener(FailureListener listener) { failureListener.store(listener, std::memory_order_release); }

void logFailure(FailureArea area, const std::string& message) { tellFailureListener(area, true, message); }

void logFailureDetail(FailureArea area, const std::string& message) { tellFailureListener(area, false, message); }

std::string withErrnoText(const std::string& what, int errorNumber) { return what + ": " + std::strerror(errorNumber); }

}  // namespace perchlight
