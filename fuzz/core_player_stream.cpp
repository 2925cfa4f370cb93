// The Now Playing adapter's stream: player events and media events.
#include "core/player_event.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace perchlight;
    const auto bytes = fuzz::text(data, size);
    fuzz::refusing([&] { PlayerEvent::decode(bytes); });
    fuzz::refusing([&] { MediaEvent::decode(bytes); });
    return 0;
}
