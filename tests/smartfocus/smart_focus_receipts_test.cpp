/*
 * Exercises the record of which notices were shown or acknowledged, first in memory and then
 * through a key-value store. The in-memory set decides whether a write changes anything and which
 * entry is trimmed, while the store wrapper adds the id filter and the saving. A record call on an
 * attached store writes through at once, and load replaces what memory holds. The persistence
 * tests therefore share one InMemoryKeyValueStore between two wrappers, the second standing for
 * the next launch.
 */
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "hostile_strings.h"
#include "platform/key_value_store.h"
#include "smartfocus/smart_focus_receipt_store.h"
#include "smartfocus/smart_focus_receipts.h"

namespace perchlight {
namespace {

// Tests read and plant raw data under this key, so it has to equal the one the store itself uses.
const char* const key = "smartFocus.receipts.v1";

// The return value of record tells whether anything changed. A new id counts, and so does the step
// from shown to acknowledged, which also moves the date from 10 to 30. Repeats and downgrades
// change neither flag nor date, so the writes dated 20, 40 and 50 leave no trace.
TEST(SmartFocusReceiptsTest, ReceiptsOnlyUpgrade) {
    SmartFocusReceipts receipts;
    EXPECT_TRUE(receipts.record("reminder:r:1.0", false, Date{10}));
    EXPECT_FALSE(receipts.record("reminder:r:1.0", false, Date{20}));
    EXPECT_EQ(receipts.receipt("reminder:r:1.0"), (SmartFocusReceipt{Date{10}, false}));

    EXPECT_TRUE(receipts.record("reminder:r:1.0", true, Date{30}));
    EXPECT_EQ(receipts.receipt("reminder:r:1.0"), (SmartFocusReceipt{Date{30}, true}));

    EXPECT_FALSE(receipts.record("reminder:r:1.0", false, Date{40}));
    EXPECT_FALSE(receipts.record("reminder:r:1.0", true, Date{50}));
    EXPECT_EQ(receipts.receipt("reminder:r:1.0"), (SmartFocusReceipt{Date{30}, true}));
    EXPECT_TRUE(receipts.isAcknowledged("reminder:r:1.0"));
    EXPECT_FALSE(receipts.isAcknowledged("reminder:other"));
}

TEST(SmartFocusReceiptsTest, TheOldestDateLeavesPastTheCapacity) {
    SmartFocusReceipts receipts;
    // Written out of date order, so the trim must go by date, not by insertion.
    for (int index = 0; index < 256; ++index) {
        // The dates run 500, 1001, 1002 and so on up to 1255, which fills the set to exactly 256
        // entries with id 0 as the oldest of them.
        const double date = index == 0 ? 500 : 1000 + index;
        receipts.record("timer:" + std::to_string(index) + ":finished", false, Date{date});
    }
    receipts.record("timer:old:finished", false, Date{100});
    ASSERT_EQ(receipts.size(), 256u);
    EXPECT_FALSE(receipts.contains("timer:old:finished"));  // the newest write, but the oldest date

    receipts.record("timer:new:finished", false, Date{5000});  // the 257th distinct id that stays
    EXPECT_EQ(receipts.size(), 256u);
    EXPECT_TRUE(receipts.contains("timer:new:finished"));
    EXPECT_FALSE(receipts.contains("timer:0:finished"));  // date 500, the oldest left
    EXPECT_TRUE(receipts.contains("timer:1:finished"));
}

// The store refuses these ids whether the flag is false or true, so an acknowledgement cannot
// bring them in either.
TEST(SmartFocusReceiptsTest, MediaAndAgentEventsAreNeverRemembered) {
    SmartFocusReceiptStore store;  // no settings store: memory only
    for (const char* id : {"media:4F1C", "agent:ctx:p:t:::1:done"}) {
        EXPECT_FALSE(store.record(id, false, Date{1}));
        EXPECT_FALSE(store.record(id, true, Date{2}));
        EXPECT_FALSE(store.receipts().contains(id));
    }
    // The refused prefix does not end at the word: this id starts with "agent" too, yet it is
    // accepted.
    EXPECT_TRUE(store.record("agents-like:but:not", true, Date{3}));
    EXPECT_TRUE(store.record("pomodoro:1.0:focus", false, Date{3}));
}

TEST(SmartFocusReceiptStoreTest, RoundTripsThroughTheSettingsStore) {
    InMemoryKeyValueStore values;
    SmartFocusReceiptStore store(&values);
    store.load();
    EXPECT_EQ(store.receipts().size(), 0u);
    store.record("calendar:e:1.0:1.0:soon", false, Date{12.5});
    store.record("calendar:e:1.0:1.0:now", true, Date{-3});

    // Read straight after the two record calls, with no separate save step in between.
    const auto stored = values.recordValue(key);
    ASSERT_TRUE(stored);
    // Comparing parsed JSON keeps spacing and key order out of the check. The dates 12.5 and -3
    // show that fractions and negative values are kept.
    EXPECT_EQ(*stored, nlohmann::json::parse(R"({"calendar:e:1.0:1.0:soon": {"date": 12.5, "acknowledged": false},
                                                 "calendar:e:1.0:1.0:now": {"date": -3.0, "acknowledged": true}})"));

    SmartFocusReceiptStore relaunched(&values);
    relaunched.load();
    EXPECT_EQ(relaunched.receipts().entries(), store.receipts().entries());
}

// Reminder ids come from list and file names: whatever their bytes, a
// receipt is recorded without an exception and the stored ones stay.
TEST(SmartFocusReceiptStoreTest, IdsFromOutsideNeverThrowNorDropTheStoredReceipts) {
    for (const auto& hostile : test_support::hostileStrings()) {
        SCOPED_TRACE(hostile.name);
        InMemoryKeyValueStore values;
        SmartFocusReceiptStore store(&values);
        // Stored first, so that a hostile id which spoiled the saved data would take this receipt
        // with it and fail the check after the reload.
        store.record("reminder:plain", true, Date{5});
        const std::string id = "reminder:" + hostile.text;
        EXPECT_TRUE(store.record(id, false, Date{10}));
        EXPECT_TRUE(store.receipts().contains(id));
        SmartFocusReceiptStore relaunched(&values);
        relaunched.load();
        EXPECT_TRUE(relaunched.receipts().isAcknowledged("reminder:plain"));
        // Memory keeps an id of any bytes, but JSON text has to be valid UTF-8, so only ids
        // flagged as such are expected back after a reload.
        EXPECT_EQ(relaunched.receipts().contains(id), hostile.utf8);
    }
}

TEST(SmartFocusReceiptStoreTest, UnreadableDataLoadsAsNoReceipts) {
    // Each row is text that the store has to parse. Some rows are valid JSON of the wrong shape:
    // an array, a missing or mistyped field, or a string that merely contains braces. In the row
    // with "a" and "b", one bad entry makes the whole set unreadable, although "a" alone would be
    // fine.
    const nlohmann::json unreadable[] = {
        "not json at all",
        "[1, 2]",
        R"({"a": {"date": 1}})",
        R"({"a": {"date": "yesterday", "acknowledged": true}})",
        R"({"a": {"date": 1, "acknowledged": 1}})",
        R"({"a": {"date": 1, "acknowledged": true}, "b": 3})",
        R"("{}")",
    };
    for (const auto& text : unreadable) {
        SCOPED_TRACE(text.dump());
        InMemoryKeyValueStore values;
        values.setValue(key, text);
        SmartFocusReceiptStore store;
        store.record("timer:x:finished", false, Date{1});  // loading replaces what memory held
        // The store starts without a backing store and is attached only now, so the receipt above
        // was never written over the planted data.
        store.setStore(&values);
        store.load();
        EXPECT_EQ(store.receipts().size(), 0u);
    }
    InMemoryKeyValueStore values;
    values.setValue(key, 42);  // not even text
    SmartFocusReceiptStore store(&values);
    store.load();
    EXPECT_EQ(store.receipts().size(), 0u);
    store.record("timer:x:finished", true, Date{1});  // the next write replaces the bad data
    EXPECT_TRUE(SmartFocusReceipts::fromJson(*values.recordValue(key)));
}

// A surplus field is tolerated, unlike a missing one. An id of a refused kind is dropped on its
// own, without discarding its neighbours, so one of the two entries is left.
TEST(SmartFocusReceiptStoreTest, ExtraFieldsAreIgnoredAndForeignIdsDropped) {
    InMemoryKeyValueStore values;
    values.setValue(key, R"({"a": {"date": 1, "acknowledged": true, "note": "x"},
                             "media:1": {"date": 2, "acknowledged": false}})");
    SmartFocusReceiptStore store(&values);
    store.load();
    EXPECT_EQ(store.receipts().size(), 1u);
    EXPECT_TRUE(store.receipts().isAcknowledged("a"));
}

}  // namespace
}  // namespace perchlight
