// The settings store with any bytes in keys and values: a write either
// stores exactly what was given or refuses and keeps the stored value; it
// never throws. The input is also read as a settings file: a save after
// setting and removing keys reads back every other key it read, unchanged,
// and every value it could not decode is still there, undecoded.
#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "core/outside_json.h"
#include "fuzz_input.h"
#include "platform/key_value_store.h"
#include "platform/settings_file_text.h"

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

void checkSavedFileKeepsWhatWasRead(std::string_view bytes, const std::string& key, const std::string& value) {
    perchlight::SettingsFileText text(bytes);
    const auto readBefore = text.values();
    const auto undecodableBefore = text.undecodableKeys();
    if (!key.empty() && encodes(key) && encodes(value)) text.set(key, value);
    text.remove("removed");
    text.set("added", "true");
    const perchlight::SettingsFileText saved(text.text());
    if (saved.values() != text.values()) std::abort();
    for (const auto& [readKey, readValue] : readBefore) {
        if (readKey == key || readKey == "removed" || readKey == "added") continue;
        const auto found = saved.values().find(readKey);
        if (found == saved.values().end() || found->second != readValue) std::abort();
    }
    for (const auto& undecodable : undecodableBefore) {
        if (undecodable == key || undecodable == "removed" || undecodable == "added") continue;
        if (std::ranges::find(saved.undecodableKeys(), undecodable) == saved.undecodableKeys().end()) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace perchlight;
    const auto [key, value] = fuzz::twoTexts(data, size);
    checkSavedFileKeepsWhatWasRead(fuzz::text(data, size), std::string(key), std::string(value));
    if (key.empty()) return 0;  // refused: a line without a key would not read back
    InMemoryKeyValueStore memory;
    check(memory, std::string(key), std::string(value));
    // Saved (with an fsync) at the end of every run: memory-backed where there is such a folder.
    static const std::string path =
        (std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                   : std::filesystem::temp_directory_path()) /
        "perchlight-fuzz-settings.conf";
    std::filesystem::remove(path);  // each run starts afresh: a file grown by every earlier run only slows it
    {
        SettingsFileKeyValueStore file(path);
        check(file, std::string(key), std::string(value));
    }
    // What was saved reads back as it was set.
    const SettingsFileKeyValueStore reopened(path);
    if (key != "kept" && encodes(std::string(key)) && encodes(std::string(value)) &&
        reopened.stringValue(std::string(key)) != value)
        std::abort();
    return 0;
}
