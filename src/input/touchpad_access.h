#pragma once

#include <optional>

#include "input/trackpad_contact_reader.h"

namespace perchlight {

// Why the touchpads cannot be read now, or none when they can: starts the
// reader and stops it again at once. A reader already running can read.
std::optional<TrackpadReaderFailure> touchpadAccessProblem(TrackpadContactReader& reader);
// The same over the event devices of this machine.
std::optional<TrackpadReaderFailure> touchpadAccessProblem();

}  // namespace perchlight
