// Outside JSON: whatever the guard lets through can be written out again.
#include "core/outside_json.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (const auto parsed = perchlight::outside_json::tryParse(perchlight::fuzz::text(data, size))) {
        const std::string written = parsed->dump();
        (void)perchlight::outside_json::parse(written);
    }
    return 0;
}
