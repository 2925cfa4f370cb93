#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "input/trackpad_contact.h"

namespace perchlight {

// Why raw touchpad contacts cannot be read.
enum class TrackpadReaderFailure {
    noTouchpad,  // no multitouch touchpad is connected
    accessDenied,  // event devices exist but this user may not read them
};

// The user-facing sentence for a failure, saying how to fix it where one can.
std::string trackpadReaderFailureText(TrackpadReaderFailure failure);

// Reads the raw finger contacts of the touchpads, read-only and never
// exclusively. Frames reach the handler on the main thread, one call per
// frame, in order; none arrive after stop() returns.
class TrackpadContactReader {
public:
    // contacts, the device they come from, the frame time in seconds of uptime
    using FrameHandler =
        std::function<void(const std::vector<TrackpadContact>& contacts, std::uint64_t device, double timestamp)>;

    virtual ~TrackpadContactReader() = default;

    // True when reading afterwards. Starting while running keeps the first
    // handler. A failed start leaves the reader stopped with lastFailure() set.
    virtual bool start(FrameHandler handler) = 0;
    virtual void stop() = 0;  // safe when not running
    virtual bool isRunning() const = 0;
    virtual std::optional<TrackpadReaderFailure> lastFailure() const = 0;
};

}  // namespace perchlight
