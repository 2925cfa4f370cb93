/*
 * Sorts status codes of the event system into a few error kinds and gives each kind its sentence
 * for the user. Only a code not listed in fromStatus() keeps its number, inside a rejected error;
 * description() goes by the kind alone and does not show it.
 */
#include "core/player_automation_error.h"

namespace perchlight {

PlayerAutomationError PlayerAutomationError::fromStatus(std::int64_t status) {
    switch (status) {
    case -1743:  // refused for this pair of apps
    case -1744:  // would need the user's consent
        return of(Kind::permissionDenied);
    case -1712: return of(Kind::timedOut);
    case -600:  // no such process
    case -609:  // connection to the process is gone
        return of(Kind::notRunning);
    default: return rejected(status);
    }
}

std::optional<std::string> PlayerAutomationError::description() const {
    switch (kind) {
    case Kind::rejected:
    case Kind::invalidReply: return "The player didn\u2019t accept the command. Try its own controls.";
    case Kind::permissionDenied:
        return "Allow Perchlight in System Settings \u2192 Privacy & Security \u2192 Automation, then try again.";
    case Kind::notRunning: return "This player has closed. Open it and try again.";
    case Kind::trackChanged: return "The song changed. Try again on the current track.";
    case Kind::seekingUnavailable: return "This track doesn\u2019t support seeking.";
    case Kind::timedOut: return "The player took too long to respond. Try again.";
    case Kind::cancelled: return std::nullopt;
    }
    // Reached only when `kind` holds no listed value. The switch has no default, so compilers can
    // warn about a kind added without a sentence.
    return std::nullopt;
}

}  // namespace perchlight
