/*
 * Compares each raw contact frame with the fingers remembered from the one before to derive began,
 * moved and ended touches. Validation comes first, so a rejected frame leaves the stored time,
 * priming flag and positions untouched. An accepted frame then passes the priming gate before its
 * touching contacts are matched by id.
 */
#include "input/trackpad_contact_frames.h"

#include <cmath>
#include <set>

namespace perchlight {

bool isDeliverableContactFrame(const std::vector<TrackpadContact>& contacts, double timestamp) {
    if (contacts.size() > TrackpadContact::maximumContacts || !std::isfinite(timestamp)) return false;
    for (const auto& contact : contacts) {
        if (static_cast<std::uint32_t>(contact.state) > TrackpadContact::highestState) return false;
        if (!isNormalizedPosition(contact.position)) return false;
    }
    return true;
}

std::optional<std::vector<AppSwitchTouch>> TrackpadContactFrames::consume(const std::vector<TrackpadContact>& contacts,
                                                                          double timestamp) {
    if (!std::isfinite(timestamp)) return std::nullopt;
    if (lastTimestamp_ && timestamp < *lastTimestamp_) return std::nullopt;  // an equal time is fine
    if (!isDeliverableContactFrame(contacts, timestamp)) return std::nullopt;
    // Ids key the remembered positions, so a repeated id would yield two touches for one finger.
    std::set<std::int32_t> seen;
    for (const auto& contact : contacts) {
        if (!seen.insert(contact.id).second) return std::nullopt;
    }

    // Stored before the priming gate, so frames swallowed there still hold later ones to time
    // order.
    lastTimestamp_ = timestamp;

    std::vector<const TrackpadContact*> touching;
    for (const auto& contact : contacts) {
        if (contact.isTouching()) touching.push_back(&contact);
    }

    if (!primed_) {
        for (const auto* contact : touching) {
            // This state means the finger was down earlier; priming waits for a later frame.
            if (contact->state == TrackpadContact::touchingState) return std::vector<AppSwitchTouch>{};
        }
        primed_ = true;
    }

    std::vector<AppSwitchTouch> touches;
    std::map<std::int32_t, Point> current;
    for (const auto* contact : touching) {
        const bool known = previous_.contains(contact->id);
        touches.push_back(
            {contact->id, contact->position, known ? AppSwitchTouch::Phase::moved : AppSwitchTouch::Phase::began});
        current.emplace(contact->id, contact->position);
    }
    // What remains has lifted: with 1 and 2 remembered and 2 and 3 touching, 2 moved, 3 began and
    // 1 ended.
    for (const auto& [id, remembered] : previous_) {
        if (current.contains(id)) continue;
        Point position = remembered;
        for (const auto& contact : contacts) {
            if (contact.id == id) position = contact.position;  // still listed, no longer touching
        }
        touches.push_back({id, position, AppSwitchTouch::Phase::ended});
    }
    previous_ = std::move(current);
    return touches;
}

}  // namespace perchlight
