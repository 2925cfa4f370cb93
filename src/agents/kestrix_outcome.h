#pragma once

#include <exception>
#include <optional>
#include <string>
#include <variant>

#include "agents/kestrix_error.h"

namespace perchlight {

// What a background call of the agents service ends with: its value, or the
// error its job (or the service) failed with.
template <typename T>
struct KestrixOutcome {
    std::optional<T> value;
    std::exception_ptr error;

    bool succeeded() const { return !error; }
};

// The result of a call that yields nothing.
using KestrixNothing = std::monostate;

// The Kestrix error code of a failure, when it is one.
std::optional<KestrixError::Code> kestrixErrorCode(const std::exception_ptr& error);
// The sentence shown for a failure: a KestrixError's own sentence, else the
// exception's description.
std::string kestrixErrorSentence(const std::exception_ptr& error);

}  // namespace perchlight
