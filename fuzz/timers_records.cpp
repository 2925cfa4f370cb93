// The Pomodoro and timer records as read back from the settings store.
#include "core/outside_json.h"
#include "fuzz_input.h"
#include "timers/countdown_timer_state.h"
#include "timers/pomodoro_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace perchlight;
    const auto parsed = outside_json::tryParse(fuzz::text(data, size));
    if (!parsed) return 0;
    fuzz::refusing([&] { decodeCountdownTimerState(*parsed); });
    fuzz::refusing([&] { decodePomodoroState(*parsed); });
    return 0;
}
