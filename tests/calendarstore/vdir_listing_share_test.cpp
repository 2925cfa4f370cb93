#include "calendarstore/vdir_listing_share.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "calendardata/day_calendar.h"
#include "calendarstore/vdir_calendar_store.h"
#include "calendarstore/vdir_reminders_store.h"
#include "event_loop.h"
#include "ical_test_texts.h"
#include "platform/folder_watch.h"
#include "temporary_folder.h"
#include "text_files.h"

using namespace perchlight;
namespace fs = std::filesystem;

namespace {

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

    SharedListingFolder() { writeText((root / "list" / "milk.ics").string(), test::minimalTodoFile("milk")); }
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

    writeText((f.root / "list" / "bread.ics").string(), test::minimalTodoFile("bread"));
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
    share.listing(f.folder, refresh);
    share.forgetListings();
    share.listing(f.folder, refresh);
    EXPECT_EQ(share.listingsTaken(), 2u) << "a change noticed since";
    EXPECT_EQ(share.wholeListingsTaken(), 2u);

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

    writeText((f.root / "list" / "bread.ics").string(), test::minimalTodoFile("bread"));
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

namespace {

// A share whose file systems tell every change, or none, as the test says.
std::shared_ptr<VdirListingShare> shareHearing(bool hearsEveryChange,
                                               VdirListingShare::Clock::duration period = std::chrono::minutes(10)) {
    VdirListingShare::Options options;
    options.hearsEveryChange = [hearsEveryChange](const std::string&) { return hearsEveryChange; };
    options.wholeListingPeriod = period;
    return std::make_shared<VdirListingShare>(std::move(options));
}

// A share brought to where the notices may stand in for a listing: listed
// once, its folders then watched (by `watched`, all of them by default), and
// listed again with the watch in place.
struct TrustedShare {
    SharedListingFolder f;
    std::shared_ptr<VdirListingShare> share;
    bool behind = false;

    TrustedShare(bool hearsEveryChange, VdirListingShare::Clock::duration period,
                 const std::function<bool(const std::string&)>& watched = {}) {
        writeText((f.root / "account" / "work" / "standup.ics").string(), sharedListingEvent("standup"));
        share = shareHearing(hearsEveryChange, period);
        share->listing(f.folder, VdirListingShare::Clock::now());
        VdirListingShare::Watcher watcher;
        for (const std::string& folder : share->foldersOfListing(f.folder.root()).all)
            if (!watched || watched(folder)) watcher.folders.emplace_back(folder, VdirListingShare::Clock::now());
        watcher.isBehind = [this] { return behind; };
        share->noteWatcher(this, std::move(watcher));
        share->listing(f.folder, VdirListingShare::Clock::now());
    }
    ~TrustedShare() { share->forgetWatcher(this); }
    std::shared_ptr<const VdirFolderListing> refresh() {
        return share->listing(f.folder, VdirListingShare::Clock::now());
    }
};

}  // namespace

// The minute's refresh takes the listing the notices kept only where they
// tell every change; anything that leaves a change untold lists the folder.
TEST(VdirListingShare, TakesTheListingTheNoticesKeptOnlyWhereTheyTellEveryChange) {
    const std::string account = "/account";
    struct Case {
        const char* what;
        bool hearsEveryChange;
        bool watchesTheAccount;  // the folder between the root and the collection
        bool behind;  // a change waits in the watch's queue
        bool periodOver;
        bool rootReplaced;
        bool kept;
    };
    const Case cases[] = {
        {"a local disk, every folder watched", true, true, false, false, false, true},
        {"a network or FUSE file system", false, true, false, false, false, false},
        {"an account folder not watched", true, false, false, false, false, false},
        {"a change still in the watch's queue", true, true, true, false, false, false},
        {"the whole listing's period is over", true, true, false, true, false, false},
        {"another folder put where the root was", true, true, false, false, true, false},
    };
    for (const Case& c : cases) {
        TrustedShare t(c.hearsEveryChange, c.periodOver ? std::chrono::seconds(0) : std::chrono::minutes(10),
                       [&](const std::string& folder) { return c.watchesTheAccount || !folder.ends_with(account); });
        ASSERT_EQ(t.share->wholeListingsTaken(), 2u) << c.what;
        t.behind = c.behind;
        if (c.rootReplaced) {
            fs::rename(t.f.root, t.f.root.string() + "-old");
            writeText((t.f.root / "account" / "work" / "other.ics").string(), sharedListingEvent("other"));
        }
        const auto listing = t.refresh();
        ASSERT_TRUE(listing) << c.what;
        EXPECT_EQ(t.share->keptListingsHanded(), c.kept ? 1u : 0u) << c.what;
        EXPECT_EQ(t.share->wholeListingsTaken(), c.kept ? 2u : 3u) << c.what;
        if (c.rootReplaced) {
            EXPECT_EQ(itemsListed(*listing), (std::set<std::string>{"account/work/other.ics"})) << c.what;
        }
    }
}

// Kept listings follow what the watch names, and a watch that lost events
// brings back the whole listing for every read of a period.
TEST(VdirListingShare, NamedChangesKeepTheListingAndLostEventsBringTheWholeListingBack) {
    const auto period = std::chrono::seconds(2);
    TrustedShare t(true, period);
    const auto kept = t.refresh();
    EXPECT_EQ(t.share->keptListingsHanded(), 1u);

    const fs::path added = t.f.root / "account" / "work" / "review.ics";
    writeText(added.string(), sharedListingEvent("review"));
    t.share->noteChanges(std::vector<VdirNamedChange>{{(t.f.root / "account" / "work").string(), "review.ics"}});
    const auto updated = t.refresh();
    EXPECT_EQ(t.share->wholeListingsTaken(), 2u) << "the named entry alone was looked at";
    EXPECT_EQ(itemsListed(*updated),
              (std::set<std::string>{"account/work/review.ics", "account/work/standup.ics", "list/milk.ics"}));
    EXPECT_EQ(t.refresh(), updated) << "kept as the notice left it";

    t.share->noteLostEvents();
    t.refresh();
    t.refresh();
    EXPECT_EQ(t.share->wholeListingsTaken(), 4u) << "every read lists the folder for a while";
    EXPECT_EQ(t.share->keptListingsHanded(), 2u);

    std::this_thread::sleep_for(period);
    t.refresh();  // the last whole listing is as old as the period: listed again
    t.refresh();
    EXPECT_EQ(t.share->wholeListingsTaken(), 5u);
    EXPECT_EQ(t.share->keptListingsHanded(), 3u) << "trusted again once a period passed without lost events";
}

// A whole listing of a folder as it was is the earlier listing itself, and
// a changed collection alone gets new items: what the stores made of the
// others is theirs without a look.
TEST(VdirListingShare, AWholeListingKeepsWhatDidNotChange) {
    SharedListingFolder f;
    writeText((f.root / "cal" / "standup.ics").string(), sharedListingEvent("standup"));
    VdirListingShare share;
    const auto first = share.listing(f.folder, VdirListingShare::Clock::now());
    share.forgetListings();
    EXPECT_EQ(share.listing(f.folder, VdirListingShare::Clock::now()), first);

    writeText((f.root / "list" / "bread.ics").string(), test::minimalTodoFile("bread"));
    share.forgetListings();
    const auto next = share.listing(f.folder, VdirListingShare::Clock::now());
    ASSERT_NE(next, first);
    const auto itemsOf = [](const VdirFolderListing& listing, const std::string& id) {
        for (const auto& [collection, items] : listing.collections)
            if (collection.id == id) return items;
        return VdirFolderListing::Items();
    };
    EXPECT_EQ(itemsOf(*next, "cal"), itemsOf(*first, "cal"));
    EXPECT_NE(itemsOf(*next, "list"), itemsOf(*first, "list"));
    EXPECT_EQ(itemsOf(*next, "list")->size(), 2u);
    EXPECT_EQ(share.wholeListingsTaken(), 3u);
}

// In the running stores: a store's watch covers the shared listing's
// folders, a change in another store's collection is noted without waking
// this one, a change still in the kernel's queue is never missed, and a
// watch that overflowed brings the whole listing back.
TEST(VdirListingShare, TheStoresKeepTheListingUpToDateThroughTheirWatches) {
    ensureCoreApplication();
    SharedListingFolder f;
    writeText((f.root / "cal" / "standup.ics").string(), sharedListingEvent("standup"));
    auto listings = shareHearing(true);
    ManualExecutor* work = nullptr;
    VdirCalendarStore calendar(sharingStoreOptions<VdirCalendarStore::Options>(f, listings, work));
    int notices = 0;
    QObject::connect(&calendar, &VdirCalendarStore::filesChanged, [&notices] { ++notices; });
    const DateInterval march{DayCalendar::utc().instantOf(CivilDay{2026, 3, 1}, 0),
                             DayCalendar::utc().instantOf(CivilDay{2026, 4, 1}, 0)};
    std::size_t events = 0;
    const auto ask = [&] {
        calendar.fetch(march, {"cal"}, [&](const CalendarReading::FetchResult& result) {
            const auto* snapshot = std::get_if<CalendarSnapshot>(&result);
            ASSERT_NE(snapshot, nullptr);
            events = snapshot->events.size();
        });
        QCoreApplication::processEvents();  // the read reaches the queue
    };
    const auto refresh = [&] {
        ask();
        work->runAll();
        QCoreApplication::processEvents();
    };
    refresh();
    refresh();  // listed again, now with the watch in place
    EXPECT_EQ(listings->wholeListingsTaken(), 2u);
    refresh();
    EXPECT_EQ(listings->keptListingsHanded(), 1u);
    EXPECT_EQ(events, 1u);

    writeText((f.root / "list" / "bread.ics").string(), test::minimalTodoFile("bread"));
    spinUntil([] { return false; }, 300);
    EXPECT_EQ(notices, 0) << "the reminders' list, watched for the shared listing alone";
    refresh();
    EXPECT_EQ(listings->wholeListingsTaken(), 2u);
    EXPECT_EQ(listings->listingsTaken(), 3u) << "the named entry looked at";

    // Written after the read was asked, before it ran: the event waits in
    // the kernel's queue, and the read lists the folder rather than miss it.
    ask();
    writeText((f.root / "cal" / "review.ics").string(), sharedListingEvent("review"));
    work->runAll();
    QCoreApplication::processEvents();
    EXPECT_EQ(events, 2u);
    EXPECT_EQ(listings->wholeListingsTaken(), 3u);
    spinUntil([] { return false; }, 200);

    refresh();
    refresh();
    const std::size_t whole = listings->wholeListingsTaken();
    const std::size_t kept = listings->keptListingsHanded();
    EXPECT_GT(kept, 1u);
    for (FolderWatch* watch : calendar.findChildren<FolderWatch*>()) emit watch->changed(FolderChanges{{}, false});
    refresh();
    refresh();
    EXPECT_EQ(listings->wholeListingsTaken(), whole + 2) << "after lost events, every read lists the folder";
    EXPECT_EQ(listings->keptListingsHanded(), kept);
}
