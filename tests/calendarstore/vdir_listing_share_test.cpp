#include "calendarstore/vdir_listing_share.h"

#include <filesystem>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "calendarstore/vdir_calendar_store.h"
#include "calendarstore/vdir_reminders_store.h"
#include "core/day_calendar.h"
#include "event_loop.h"
#include "temporary_folder.h"
#include "text_files.h"

using namespace perchlight;
namespace fs = std::filesystem;

namespace {

std::string sharedListingTodo(const std::string& uid) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VTODO\r\nUID:" + uid +
           "\r\nDTSTAMP:20260101T100000Z\r\nSUMMARY:" + uid + "\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
}

std::string sharedListingEvent(const std::string& uid) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\nUID:" + uid +
           "\r\nDTSTAMP:20260101T100000Z\r\nDTSTART:20260310T090000Z\r\nDTEND:20260310T100000Z\r\nSUMMARY:" + uid +
           "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

// The item names a listing found, as "collection/name".
std::set<std::string> itemsListed(const VdirFolderListing& listing) {
    std::set<std::string> items;
    for (const auto& [collection, entries] : listing.collections)
        for (const VdirItemEntry& entry : *entries) items.insert(collection.id + "/" + entry.name);
    return items;
}

struct SharedListingFolder {
    TemporaryFolder temporary;
    fs::path root = fs::path(temporary.path()) / "calendars";
    VdirFolder folder{root.string()};

    SharedListingFolder() { writeText((root / "list" / "milk.ics").string(), sharedListingTodo("milk")); }
};

// A store's options over the folder, sharing `listings`, on a queue the test runs.
template <typename Options>
Options sharingStoreOptions(const SharedListingFolder& f, std::shared_ptr<VdirListingShare> listings,
                            ManualExecutor*& queue) {
    Options options;
    options.folder = [root = f.root.string()] { return root; };
    options.localZone = [] { return std::string("Europe/Berlin"); };
    options.listings = std::move(listings);
    auto owned = std::make_unique<ManualExecutor>();
    queue = owned.get();
    options.executor = std::move(owned);
    return options;
}

}  // namespace

// A listing goes to the reads asked for before it began, and to no other:
// whatever changed before a read was asked for is in what it is handed.
TEST(VdirListingShare, HandsAListingOnlyToReadsAskedForBeforeItBegan) {
    SharedListingFolder f;
    VdirListingShare share;
    const auto refresh = VdirListingShare::Clock::now();
    const auto first = share.listing(f.folder, refresh);
    ASSERT_TRUE(first);
    EXPECT_EQ(share.listing(f.folder, refresh), first) << "the other store's read of the same refresh";
    EXPECT_EQ(share.listingsTaken(), 1u);

    writeText((f.root / "list" / "bread.ics").string(), sharedListingTodo("bread"));
    const auto next = share.listing(f.folder, VdirListingShare::Clock::now());
    ASSERT_TRUE(next);
    EXPECT_NE(next, first);
    EXPECT_EQ(itemsListed(*next), (std::set<std::string>{"list/bread.ics", "list/milk.ics"}));
    EXPECT_EQ(share.listingsTaken(), 2u);

    // Another folder is listed on its own.
    SharedListingFolder other;
    const auto elsewhere = share.listing(other.folder, refresh);
    ASSERT_TRUE(elsewhere);
    EXPECT_NE(elsewhere, next);
    EXPECT_EQ(share.listingsTaken(), 3u);
}

TEST(VdirListingShare, NoListingIsHandedOutAfterANoticedChangeOrOnceItIsOld) {
    SharedListingFolder f;
    VdirListingShare share;
    const auto refresh = VdirListingShare::Clock::now();
    const auto first = share.listing(f.folder, refresh);
    share.forgetListings();
    EXPECT_NE(share.listing(f.folder, refresh), first) << "a change noticed since";
    EXPECT_EQ(share.listingsTaken(), 2u);

    VdirListingShare brief(std::chrono::seconds(0));
    brief.listing(f.folder, refresh);
    brief.listing(f.folder, refresh);
    EXPECT_EQ(brief.listingsTaken(), 2u) << "older than its window";
}

TEST(VdirListingShare, AFolderThatCannotBeReadIsLookedAtAgain) {
    SharedListingFolder f;
    const VdirFolder missing((f.root / "missing").string());
    VdirListingShare share;
    const auto refresh = VdirListingShare::Clock::now();
    EXPECT_FALSE(share.listing(missing, refresh));
    fs::create_directories(f.root / "missing" / "list");
    const auto found = share.listing(missing, refresh);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->collections.size(), 1u);
}

// The two stores read on their own threads at the same moment: one waits
// for the other's listing, and both see every file.
TEST(VdirListingShare, ReadsOnTwoThreadsAtOnceBothSeeTheFolder) {
    SharedListingFolder f;
    VdirListingShare share;
    for (int round = 0; round < 20; ++round) {
        const auto refresh = VdirListingShare::Clock::now();
        std::shared_ptr<const VdirFolderListing> seen[2];
        std::vector<std::thread> readers;
        for (int i = 0; i < 2; ++i) readers.emplace_back([&, i] { seen[i] = share.listing(f.folder, refresh); });
        for (std::thread& reader : readers) reader.join();
        for (const auto& listing : seen) {
            ASSERT_TRUE(listing);
            EXPECT_EQ(itemsListed(*listing), (std::set<std::string>{"list/milk.ics"}));
        }
    }
    EXPECT_GE(share.listingsTaken(), 20u);
    EXPECT_LE(share.listingsTaken(), 40u);
}

// Both stores over one folder, as the app makes them: a refresh of both
// lists the folder once, and the next refresh sees what changed in between.
TEST(VdirListingShare, BothStoresShareARefreshsListingAndSeeTheNextChange) {
    ensureCoreApplication();
    SharedListingFolder f;
    writeText((f.root / "cal" / "standup.ics").string(), sharedListingEvent("standup"));
    auto listings = std::make_shared<VdirListingShare>();

    ManualExecutor* reminderWork = nullptr;
    VdirRemindersStore reminders(sharingStoreOptions<VdirRemindersStore::Options>(f, listings, reminderWork));
    ManualExecutor* calendarWork = nullptr;
    VdirCalendarStore calendar(sharingStoreOptions<VdirCalendarStore::Options>(f, listings, calendarWork));

    const DateInterval march{DayCalendar::utc().instantOf(CivilDay{2026, 3, 1}, 0),
                             DayCalendar::utc().instantOf(CivilDay{2026, 4, 1}, 0)};
    std::size_t todos = 0;
    std::size_t events = 0;
    const auto refreshBoth = [&] {
        reminders.fetch([&](ReminderResult<ReminderSnapshot> result) {
            ASSERT_TRUE(result.ok());
            todos = result.value().items.size();
        });
        calendar.fetch(march, {"cal"}, [&](const CalendarReading::FetchResult& result) {
            const auto* snapshot = std::get_if<CalendarSnapshot>(&result);
            ASSERT_NE(snapshot, nullptr);
            events = snapshot->events.size();
        });
        // The reads reach the queues once this turn of the event loop is over.
        QCoreApplication::processEvents();
        reminderWork->runAll();
        calendarWork->runAll();
        QCoreApplication::processEvents();
    };
    refreshBoth();
    EXPECT_EQ(todos, 1u);
    EXPECT_EQ(events, 1u);
    EXPECT_EQ(listings->listingsTaken(), 1u);

    writeText((f.root / "list" / "bread.ics").string(), sharedListingTodo("bread"));
    writeText((f.root / "cal" / "review.ics").string(), sharedListingEvent("review"));
    refreshBoth();
    EXPECT_EQ(todos, 2u);
    EXPECT_EQ(events, 2u);
    EXPECT_EQ(listings->listingsTaken(), 2u);

    // The app asks one store, updates views, then asks the other: a read
    // that began at once would have listed before the second was asked.
    todos = events = 0;
    reminders.fetch([&](ReminderResult<ReminderSnapshot> result) {
        if (result.ok()) todos = result.value().items.size();
    });
    reminderWork->runAll();
    calendar.fetch(march, {"cal"}, [&](const CalendarReading::FetchResult& result) {
        if (const auto* snapshot = std::get_if<CalendarSnapshot>(&result)) events = snapshot->events.size();
    });
    QCoreApplication::processEvents();
    reminderWork->runAll();
    calendarWork->runAll();
    QCoreApplication::processEvents();
    EXPECT_EQ(todos, 2u);
    EXPECT_EQ(events, 2u);
    EXPECT_EQ(listings->listingsTaken(), 3u) << "one listing for both reads of the refresh";
}
