// Artwork as the adapter sends it: Base64 text of an image file.
#include "fuzz_input.h"
#include "media/artwork.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)perchlight::decodeArtwork(std::string(perchlight::fuzz::text(data, size)));
    return 0;
}
