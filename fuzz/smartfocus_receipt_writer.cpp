// Receipts for event ids taken from outside (list and file names): recording
// any id never throws, and the receipts already stored stay readable.
#include <cstdlib>

#include "fuzz_input.h"
#include "platform/key_value_store.h"
#include "smartfocus/smart_focus_receipt_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace perchlight;
    InMemoryKeyValueStore store;
    SmartFocusReceiptStore receipts(&store);
    receipts.record("reminder:plain", true, Date{1});
    const auto [first, second] = fuzz::twoTexts(data, size);
    receipts.record("reminder:" + std::string(first), false, Date{2});
    receipts.record(std::string(second), true, Date{3});
    SmartFocusReceiptStore relaunched(&store);
    relaunched.load();
    if (!relaunched.receipts().isAcknowledged("reminder:plain")) std::abort();
    return 0;
}
