/*
 * Probes touchpad access by briefly starting a reader whose frames are discarded.
 */
#include "input/touchpad_access.h"

#include "input/evdev_trackpad_reader.h"

namespace perchlight {

std::optional<TrackpadReaderFailure> touchpadAccessProblem(TrackpadContactReader& reader) {
    // Probing a running reader would end by stopping it for its owner.
    if (reader.isRunning()) return std::nullopt;
    const bool started = reader.start([](const std::vector<TrackpadContact>&, std::uint64_t, double) {});
    // The failure is copied before stop() is called.
    const std::optional<TrackpadReaderFailure> failure = started ? std::nullopt : reader.lastFailure();
    reader.stop();
    return failure;
}

std::optional<TrackpadReaderFailure> touchpadAccessProblem() {
    EvdevTrackpadReader reader;
    return touchpadAccessProblem(reader);
}

}  // namespace perchlight
