#pragma once

#include <exception>
#include <string>

#include "core/cancellation.h"

namespace perchlight {

// The Agents feature's failures, each with one sentence for the user.
class KestrixError : public std::exception {
public:
    enum class Code {
        remote,
        unavailable,
        invalidSocket,
        timeout,
        cancelled,
        malformedResponse,
        outputTooLarge,
        incompatible,
        changedAgent,
        changedPrompt,
        notReady,
        invalidReply,
        deliveryUncertain,
        machineUnavailable,
    };

    KestrixError(Code code)
        : code_(code), description_(errorDescription()) {}  // implicit: `throw KestrixError(KestrixError::timeout)`
    static KestrixError remoteMessage(std::string message);

    Code code() const { return code_; }
    // The multiplexer's own message, whole; only with `remote`.
    const std::string& message() const { return message_; }
    // The sentence shown to the user.
    std::string errorDescription() const;
    const char* what() const noexcept override { return description_.c_str(); }

    friend bool operator==(const KestrixError& a, const KestrixError& b) {
        return a.code_ == b.code_ && (a.code_ != Code::remote || a.message_ == b.message_);
    }

    static constexpr Code remote = Code::remote;
    static constexpr Code unavailable = Code::unavailable;
    static constexpr Code invalidSocket = Code::invalidSocket;
    static constexpr Code timeout = Code::timeout;
    static constexpr Code cancelled = Code::cancelled;
    static constexpr Code malformedResponse = Code::malformedResponse;
    static constexpr Code outputTooLarge = Code::outputTooLarge;
    static constexpr Code incompatible = Code::incompatible;
    static constexpr Code changedAgent = Code::changedAgent;
    static constexpr Code changedPrompt = Code::changedPrompt;
    static constexpr Code notReady = Code::notReady;
    static constexpr Code invalidReply = Code::invalidReply;
    static constexpr Code deliveryUncertain = Code::deliveryUncertain;
    static constexpr Code machineUnavailable = Code::machineUnavailable;

private:
    Code code_;
    std::string message_;
    std::string description_;
};

// A transport's failure, with whether the request may already have reached
// the server: a request that changes something must then not be repeated blindly.
class KestrixTransportFailure : public std::exception {
public:
    KestrixTransportFailure(KestrixError cause, bool deliveryPossible)
        : cause_(std::move(cause)), deliveryPossible_(deliveryPossible) {}

    const KestrixError& cause() const { return cause_; }
    bool deliveryPossible() const { return deliveryPossible_; }
    const char* what() const noexcept override { return cause_.what(); }

private:
    KestrixError cause_;
    bool deliveryPossible_;
};

// Throws `cancelled` once the token is set. (Named apart from the
// automation check: both tokens are one type.)
inline void checkKestrixCancellation(const KestrixCancellation& cancellation) {
    if (cancellation.isCancelled()) throw KestrixError(KestrixError::cancelled);
}

}  // namespace perchlight
