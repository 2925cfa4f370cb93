// Editing one member in another program's JSON text: whatever the input, an
// edit reads back as the parsed object with just that member changed.
#include "core/json_text_edit.h"
#include "core/outside_json.h"
#include "fuzz_input.h"

#include <cstdlib>

using namespace perchlight;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [text, key] = fuzz::twoTexts(data, size);
    const auto parsed = outside_json::tryParse(text);
    const std::string name(key);
    const auto added = json_text::withMember(text, name, "[0]");
    const auto removed = json_text::withoutMember(text, name);
    (void)json_text::memberText(text, name);
    (void)json_text::laidOutValue(text, nlohmann::ordered_json{{"a", name}});
    if (!parsed || !parsed->is_object()) {
        if (added || removed) std::abort();
        return 0;
    }
    if (!outside_json::encode(nlohmann::json(name))) return 0;  // a key that is not UTF-8 cannot be added
    nlohmann::json expected = *parsed;
    expected[name] = nlohmann::json::array({0});
    if (!added || outside_json::parse(*added) != expected) std::abort();
    expected.erase(name);
    if (!removed) std::abort();
    // Of duplicate keys only the last goes: an earlier one may then show.
    const auto again = outside_json::parse(*removed);
    if (!again.is_object() || (!again.contains(name) && again != expected)) std::abort();
    return 0;
}
