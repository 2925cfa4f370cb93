// The settings store with any bytes in keys and values: a write either
// stores exactly what was given or refuses and keeps the stored value; it
// never throws.
#include <cstdlib>
#include <filesystem>

#include "core/outside_json.h"
#include "fuzz_input.h"
#include "platform/key_value_store.h"

namespace {

bool encodes(const std::string& text) { return perchlight::outside_json::encode(nlohmann::json(text)).has_value(); }

void check(perchlight::KeyValueStore& store, const std::string& key, const std::string& value) {
    store.setValue("kept", "old");
    const bool storable = encodes(key) && encodes(value);
    if (store.setValue(key, value) != storable) std::abort();
    if (storable && store.stringValue(key) != value) std::abort();
    const bool recordStored = store.setRecord("kept", nlohmann::json{{"value", value}});
    if (recordStored != encodes(value)) std::abort();
    const auto kept = store.recordValue("kept");
    if (recordStored ? (!kept || (*kept)["value"] != value) : store.stringValue("kept") != "old") std::abort();
    (void)store.recordValue(key);
    (void)store.integerValue(key);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace perchlight;
    const auto [key, value] = fuzz::twoTexts(data, size);
    // QSettings reads "/" as a group separator and drops empty keys: fuzz the
    // bytes, not its naming rules.
    if (key.empty() || key.find('/') != std::string_view::npos || key.find('\\') != std::string_view::npos) return 0;
    InMemoryKeyValueStore memory;
    check(memory, std::string(key), std::string(value));
    static const std::string path = std::filesystem::temp_directory_path() / "perchlight-fuzz-settings.conf";
    QSettingsKeyValueStore file(path);  // never synced: QSettings keeps the writes in memory
    check(file, std::string(key), std::string(value));
    return 0;
}
