// The AI usage records written from outside text (an account's label and
// folder, the bridge's manifest with the user's own status line): encoding
// either succeeds and reads back, or refuses; it never throws.
#include <cstdlib>

#include "core/outside_json.h"
#include "fuzz_input.h"
#include "usage/claude_usage_bridge.h"
#include "usage/usage_records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace perchlight;
    const auto [label, folder] = fuzz::twoTexts(data, size);
    const AIUsageAccount account =
        AIUsageAccount::make(Uuid::random(), AIProvider::claude, std::string(label), "/home/u/" + std::string(folder));
    if (const auto text = outside_json::encode(nlohmann::json(account))) {
        if (outside_json::parse(*text).get<AIUsageAccount>() != account) std::abort();
    }
    ClaudeUsageBridge::Manifest manifest{account, std::string(label), std::string(folder), std::string(label)};
    if (const auto text = outside_json::encode(nlohmann::json(manifest))) {
        if (outside_json::parse(*text).get<ClaudeUsageBridge::Manifest>() != manifest) std::abort();
    }
    return 0;
}
