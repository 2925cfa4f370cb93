/*
 * Fixes an event's ready and expiry times once at construction, caps a preview's countdown and
 * hashes targets for unordered containers.
 */
#include "smartfocus/smart_focus_event.h"

#include <algorithm>
#include <utility>

namespace perchlight {

SmartFocusEvent::SmartFocusEvent(std::string id, SmartFocusTarget target, SmartFocusKind kind, std::string title,
                                 double at, double delay, double lifetime)
    : id_(std::move(id)),
      target_(std::move(target)),
      kind_(kind),
      title_(std::move(title)),
      createdAt_(at),
      readyAt_(at + delay),
      expiresAt_(at + lifetime) {}

double SmartFocusPresentation::remaining(double now) const {
    // With 6 s to the deadline of a kind displayed for 5 s this gives 5; past the deadline it
    // gives 0.
    const double base = deadline ? *deadline - now : savedRemaining;
    return std::max(0.0, std::min(base, duration(event.kind())));
}

}  // namespace perchlight

std::size_t std::hash<perchlight::SmartFocusTarget>::operator()(
    const perchlight::SmartFocusTarget& target) const noexcept {
    std::size_t seed = std::hash<int>()(static_cast<int>(target.app));
    // A target without an item hashes a fixed value instead, so equal targets still hash alike.
    const std::size_t item = target.itemID ? std::hash<std::string>()(*target.itemID) : 0x9e3779b9u;
    seed ^= item + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2);
    return seed;
}
