// The AI usage decoders: the Codex app-server results, `claude auth status`,
// and the status JSON Claude Code hands its status-line command.
#include "core/date.h"
#include "fuzz_input.h"
#include "usage/claude_statusline_mode.h"
#include "usage/usage_decoding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace perchlight;
    const Date at = Date::fromUnix(1'800'000'000);
    const auto texts = fuzz::twoTexts(data, size);
    const std::string_view first = texts.first;
    const std::string_view second = texts.second;
    fuzz::refusing([&] { AIUsageDecoding::codex(first, second, at); });
    fuzz::refusing([&] { AIUsageDecoding::claudeIdentity(first); });
    fuzz::refusing([&] { AIUsageDecoding::claude(first, "me@example.com", std::string("max"), at); });
    fuzz::refusing([&] { statusLineText(first, at); });
    return 0;
}
