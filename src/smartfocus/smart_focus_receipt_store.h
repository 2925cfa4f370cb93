#pragma once

#include <string>

#include "smartfocus/smart_focus_receipts.h"

namespace perchlight {

class KeyValueStore;

// The receipts as kept in the settings store under "smartFocus.receipts.v1"
// (the JSON object stored as its text). Without a store (the app model is
// gone) changes stay in memory only.
class SmartFocusReceiptStore {
public:
    static constexpr const char* storageKey = "smartFocus.receipts.v1";

    explicit SmartFocusReceiptStore(KeyValueStore* store = nullptr);

    // Replaces the receipts in memory with the stored ones; missing or
    // unreadable data gives none (the next write replaces it).
    void load();
    // Records a receipt dated `now` and rewrites the stored map when it changed.
    bool record(const std::string& id, bool acknowledged, Date now);
    void setStore(KeyValueStore* store) { store_ = store; }

    const SmartFocusReceipts& receipts() const { return receipts_; }

private:
    KeyValueStore* store_;
    SmartFocusReceipts receipts_;
};

}  // namespace perchlight
