#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "input/trackpad_contact.h"

namespace perchlight {

// One kernel input event as read from an event device (struct input_event),
// with its time in seconds on the monotonic clock.
struct KernelInputEvent {
    double time = 0;
    std::uint16_t type = 0;
    std::uint16_t code = 0;
    std::int32_t value = 0;
};

// The range the device reports for one absolute axis.
struct TouchpadAxisRange {
    int minimum = 0;
    int maximum = 0;
    // 0...1, clamped: touchpads report slightly beyond their advertised range
    // at the edges, and one such finger must not make the whole frame invalid.
    double normalize(int value) const;
};

struct TouchpadDescription {
    TouchpadAxisRange x;
    TouchpadAxisRange y;
    int slotCount = 0;  // multitouch slots the device tracks
};

// A slot as the device reports it when reading starts.
struct TouchpadSlotSnapshot {
    std::int32_t trackingId = -1;  // -1: no finger in the slot
    int x = 0;
    int y = 0;
    bool palm = false;
};

struct ContactFrame {
    std::vector<TrackpadContact> contacts;
    double timestamp = 0;
    friend bool operator==(const ContactFrame&, const ContactFrame&) = default;
};

// Turns the multitouch (slot protocol) events of one touchpad into contact
// frames, one per SYN_REPORT. Contacts are identified by their tracking id, in
// slot order; a touch that appeared since the previous report is in the "made"
// state, later reports of it are "touching", and a palm is "not touching".
// Fingers already down when reading starts are "touching" from the first
// frame, so the contact frames wait for them to lift.
//
// Touchpads with fewer slots than fingers announce the count through
// BTN_TOOL_TRIPLETAP and friends; the missing fingers are reported as extra
// contacts at the centre of the tracked ones, so three- and four-finger taps
// work there too.
class EvdevContactTranslator {
public:
    explicit EvdevContactTranslator(TouchpadDescription description, std::vector<TouchpadSlotSnapshot> initial = {},
                                    int initialSlot = 0);

    std::optional<ContactFrame> consume(const KernelInputEvent& event);

private:
    struct Slot {
        std::int32_t trackingId = -1;
        int x = 0;
        int y = 0;
        bool palm = false;
        bool madeSinceReport = false;
    };

    ContactFrame report(double time);

    TouchpadDescription description_;
    std::vector<Slot> slots_;
    int currentSlot_ = 0;
    int toolFingers_ = 0;  // from BTN_TOOL_FINGER ... BTN_TOOL_QUINTTAP
    int reportedExtraFingers_ = 0;
};

}  // namespace perchlight
