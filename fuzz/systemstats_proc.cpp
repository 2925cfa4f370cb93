// The /proc readers of the system statistics.
#include "fuzz_input.h"
#include "systemstats/proc_counters.h"

// The same whole input goes to each parser, whatever its format; results are dropped, so escaping
// exceptions or crashes show.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace perchlight;
    const auto bytes = fuzz::text(data, size);
    (void)parseProcStatCPU(bytes);
    (void)parseProcMeminfo(bytes);
    (void)parseProcNetDev(bytes);
    (void)parseInterfaceFlags(bytes);
    return 0;
}
