#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

#include "core/cancellation.h"

namespace perchlight {

// How an automation run that drives another application ended badly. Every
// case but `cancelled` has one user-facing sentence.
struct PlayerAutomationError {
    enum class Kind {
        rejected,
        permissionDenied,
        notRunning,
        trackChanged,
        seekingUnavailable,
        timedOut,
        cancelled,
        invalidReply
    };
    Kind kind = Kind::rejected;
    std::int64_t code = 0;  // with `rejected` only

    static PlayerAutomationError rejected(std::int64_t code) { return {Kind::rejected, code}; }
    static PlayerAutomationError of(Kind kind) { return {kind, 0}; }
    // Maps a status or error code of the event system to its case.
    static PlayerAutomationError fromStatus(std::int64_t status);

    // The sentence shown to the user; none for `cancelled`.
    std::optional<std::string> description() const;

    friend bool operator==(const PlayerAutomationError& a, const PlayerAutomationError& b) {
        return a.kind == b.kind && (a.kind != Kind::rejected || a.code == b.code);
    }
};

// The exception an automation run throws; it carries the error value.
class PlayerAutomationFailure : public std::exception {
public:
    explicit PlayerAutomationFailure(PlayerAutomationError error) : error_(error) {}
    const PlayerAutomationError& error() const { return error_; }
    const char* what() const noexcept override { return "player automation failed"; }

private:
    PlayerAutomationError error_;
};

[[noreturn]] inline void throwAutomationError(PlayerAutomationError::Kind kind) {
    throw PlayerAutomationFailure(PlayerAutomationError::of(kind));
}

// Workers call this between steps: a cancelled token ends the run with `cancelled`.
inline void checkCancellation(const AutomationCancellation& cancellation) {
    if (cancellation.isCancelled()) throwAutomationError(PlayerAutomationError::Kind::cancelled);
}

}  // namespace perchlight
