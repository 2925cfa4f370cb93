/*
 * Keeps receipts in memory and mirrors them to the settings store as one record. Call load before
 * the first record: each change writes the whole map, so an earlier write would replace the stored
 * receipts with only the new ones.
 */
#include "smartfocus/smart_focus_receipt_store.h"

#include <nlohmann/json.hpp>

#include "platform/key_value_store.h"
#include "smartfocus/smartfocus_log.h"

namespace perchlight {

SmartFocusReceiptStore::SmartFocusReceiptStore(KeyValueStore* store) : store_(store) {}

void SmartFocusReceiptStore::load() {
    // Cleared first, so an early return below leaves no receipts from a previous load.
    receipts_ = SmartFocusReceipts();
    if (!store_) return;
    const auto stored = store_->recordValue(storageKey);
    if (!stored) return;
    if (auto decoded = SmartFocusReceipts::fromJson(*stored)) receipts_ = std::move(*decoded);
    else
        qCWarning(smartFocusLog) << "the stored" << storageKey
                                 << "cannot be read; previews already shown may show again";
}

bool SmartFocusReceiptStore::record(const std::string& id, bool acknowledged, Date now) {
    if (!receipts_.record(id, acknowledged, now)) return false;
    if (store_) store_->setRecord(storageKey, receipts_.toJson());
    return true;
}

}  // namespace perchlight
