/*
 * Mirrors the touchpad's slots from single kernel events and emits a frame at each SYN_REPORT. The
 * kernel sends only what changed, and ABS_MT_SLOT chooses the slot that later events modify, so
 * events must be fed in order and without gaps.
 */
#include "input/evdev_contact_translator.h"

#include <linux/input-event-codes.h>

#include <algorithm>

namespace perchlight {

namespace {

constexpr int palmToolType = 2;  // MT_TOOL_PALM
// Extra fingers get ids that no kernel tracking id (never negative) can take.
constexpr std::int32_t firstExtraFingerId = -2;

int fingersOfTool(std::uint16_t code) {
    switch (code) {
    case BTN_TOOL_FINGER: return 1;
    case BTN_TOOL_DOUBLETAP: return 2;
    case BTN_TOOL_TRIPLETAP: return 3;
    case BTN_TOOL_QUADTAP: return 4;
    case BTN_TOOL_QUINTTAP: return 5;
    default: return 0;
    }
}

}  // namespace

double TouchpadAxisRange::normalize(int value) const {
    // An empty range gives 0 and avoids a division by zero. In a range of 1000 to 5000, 3000
    // becomes 0.5 and 5100 is clamped to 1.
    if (maximum <= minimum) return 0;
    const double fraction = (static_cast<double>(value) - minimum) / (static_cast<double>(maximum) - minimum);
    return std::clamp(fraction, 0.0, 1.0);
}

EvdevContactTranslator::EvdevContactTranslator(TouchpadDescription description,
                                               std::vector<TouchpadSlotSnapshot> initial, int initialSlot)
    : description_(description),
      slots_(static_cast<std::size_t>(std::max(description.slotCount, 0))),
      currentSlot_(initialSlot) {
    // Snapshot entries beyond the announced slots are dropped, and slots without an entry stay
    // empty.
    for (std::size_t index = 0; index < slots_.size() && index < initial.size(); ++index) {
        slots_[index] = {initial[index].trackingId, initial[index].x, initial[index].y, initial[index].palm, false};
    }
}

std::optional<ContactFrame> EvdevContactTranslator::consume(const KernelInputEvent& event) {
    if (event.type == EV_SYN && event.code == SYN_REPORT) return report(event.time);
    if (event.type == EV_KEY) {
        const int fingers = fingersOfTool(event.code);
        if (fingers > 0) {
            // A release clears the count only if it names the current tool. Going from two to
            // three fingers thus ends at 3 whether the double-tap release comes before or after
            // the triple-tap press.
            if (event.value != 0) {
                toolFingers_ = fingers;
            } else if (toolFingers_ == fingers) {
                toolFingers_ = 0;
            }
        }
        return std::nullopt;
    }
    if (event.type != EV_ABS) return std::nullopt;
    if (event.code == ABS_MT_SLOT) {
        currentSlot_ = event.value;
        return std::nullopt;
    }
    // Events for a slot the device did not announce are ignored.
    if (currentSlot_ < 0 || currentSlot_ >= static_cast<int>(slots_.size())) return std::nullopt;
    Slot& slot = slots_[static_cast<std::size_t>(currentSlot_)];
    switch (event.code) {
    case ABS_MT_TRACKING_ID:
        // A touch that begins and ends between two reports appears in no frame.
        if (event.value < 0) {
            slot.trackingId = -1;
            slot.madeSinceReport = false;
        } else if (event.value != slot.trackingId) {
            slot.trackingId = event.value;
            slot.palm = false;
            slot.madeSinceReport = true;
        }
        break;
    case ABS_MT_POSITION_X: slot.x = event.value; break;
    case ABS_MT_POSITION_Y: slot.y = event.value; break;
    case ABS_MT_TOOL_TYPE: slot.palm = event.value == palmToolType; break;
    default: break;
    }
    return std::nullopt;
}

ContactFrame EvdevContactTranslator::report(double time) {
    ContactFrame frame;
    frame.timestamp = time;
    double sumX = 0;
    double sumY = 0;
    int fingers = 0;
    for (auto& slot : slots_) {
        if (slot.trackingId < 0) continue;
        const Point position{description_.x.normalize(slot.x), description_.y.normalize(slot.y)};
        std::int32_t state = TrackpadContact::touchingState;
        // The palm mark outranks a new touch, and the made flag is cleared below either way. A
        // palm later reclassified as a finger is therefore reported as touching, not as made.
        if (slot.palm) {
            state = TrackpadContact::notTouchingState;
        } else if (slot.madeSinceReport) {
            state = TrackpadContact::madeTouchState;
        }
        frame.contacts.push_back({slot.trackingId, state, position});
        slot.madeSinceReport = false;
        if (!slot.palm) {
            sumX += position.x;
            sumY += position.y;
            ++fingers;
        }
    }

    // Only a device that cannot track every finger gets extra ones.
    int extra = 0;
    // A two-slot pad that announces three fingers and tracks two gets one extra contact. Without a
    // tracked finger there is no centre to place extras at, so none are added.
    if (fingers > 0 && toolFingers_ > fingers && description_.slotCount < toolFingers_) extra = toolFingers_ - fingers;
    const Point centre{sumX / std::max(fingers, 1), sumY / std::max(fingers, 1)};
    for (int index = 0; index < extra; ++index) {
        // Extras keep their ids between frames. When their number grows from 1 to 2, -2 is
        // touching and -3 is newly made.
        const bool made = index >= reportedExtraFingers_;
        frame.contacts.push_back({firstExtraFingerId - index,
                                  made ? TrackpadContact::madeTouchState : TrackpadContact::touchingState, centre});
    }
    reportedExtraFingers_ = extra;
    return frame;
}

}  // namespace perchlight
