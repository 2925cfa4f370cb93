/*
 * Turns a snapshot or a bare process id into a target, or throws when the item is not one that can
 * be driven.
 */
#include "automation/application_target.h"

#include "core/player_automation_error.h"

namespace perchlight {

ApplicationTarget ApplicationTarget::forSnapshot(const PlaybackSnapshot& snapshot) {
    // Only the item's own bundle counts, never its parent application's.
    const auto player = snapshot.scriptablePlayer();
    if (!player || !snapshot.hasControllableProcess()) throwAutomationError(PlayerAutomationError::Kind::notRunning);
    // The dereferences and the narrowing cast depend on the check above having passed.
    return {static_cast<std::int32_t>(*snapshot.processIdentifier), player, *snapshot.bundleIdentifier};
}

ApplicationTarget ApplicationTarget::forChromeSnapshot(const PlaybackSnapshot& snapshot) {
    static const std::string chrome = "com.google.Chrome";
    // An absent bundle identifier compares unequal to the constant, so it is refused as well.
    if (snapshot.bundleIdentifier != chrome || !snapshot.hasControllableProcess())
        throwAutomationError(PlayerAutomationError::Kind::notRunning);
    return {static_cast<std::int32_t>(*snapshot.processIdentifier), std::nullopt, chrome};
}

ApplicationTarget ApplicationTarget::forReminders(std::int64_t processID) {
    // The range is tested on the 64-bit value, because the cast below could turn a larger id into
    // another process's number.
    if (processID <= 0 || processID > 2147483647) throwAutomationError(PlayerAutomationError::Kind::notRunning);
    return {static_cast<std::int32_t>(processID), std::nullopt, "com.apple.reminders"};
}

}  // namespace perchlight
