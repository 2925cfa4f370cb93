// The Smart Focus receipts and the settings store's typed reads, from a
// stored value the user (or another version) may have edited.
#include "fuzz_input.h"
#include "platform/key_value_store.h"
#include "smartfocus/smart_focus_receipt_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace perchlight;
    InMemoryKeyValueStore store;
    const std::string stored(fuzz::text(data, size));
    store.setValue(SmartFocusReceiptStore::storageKey, stored);
    SmartFocusReceiptStore receipts(&store);
    receipts.load();
    (void)store.recordValue(SmartFocusReceiptStore::storageKey);
    (void)store.integerValue(SmartFocusReceiptStore::storageKey);
    return 0;
}
