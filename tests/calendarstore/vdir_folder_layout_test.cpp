#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calendarstore/vdir_folder.h"
#include "ical_test_texts.h"
#include "temporary_folder.h"
#include "text_files.h"

using namespace perchlight;
namespace fs = std::filesystem;

// Which folders of a calendar folder are lists and which are accounts: a
// folder holding items is a list whatever else it holds (an archive or a
// backup folder inside it is not read), a folder of folders alone is an
// account. The first read and the listing kept up to date by change notices
// must agree.
namespace {

// Each collection's id with the number of its items, as a listing has them.
std::map<std::string, std::size_t> collectionsListed(const VdirFolderListing& listing) {
    std::map<std::string, std::size_t> found;
    for (const auto& [collection, items] : listing.collections) found[collection.id] = items->size();
    return found;
}

// The same as the plain collection list and the item look-up tell it.
std::map<std::string, std::size_t> collectionsRead(const VdirFolder& folder) {
    std::map<std::string, std::size_t> found;
    for (const VdirCollection& collection : folder.collections())
        found[collection.id] = folder.itemEntries(collection.id).size();
    return found;
}

void addItems(const fs::path& folder, const std::string& prefix, int count) {
    for (int i = 0; i < count; ++i) {
        const std::string uid = prefix + "-" + std::to_string(i);
        writeText((folder / (uid + ".ics")).string(), test::minimalTodoFile(uid));
    }
}

}  // namespace

TEST(VdirFolderLayout, AFolderHoldingItemsIsAListWhateverFoldersItHolds) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& root)> layout;
        std::map<std::string, std::size_t> collections;
    };
    const Case cases[] = {
        {"a list with an archive folder of items",
         [](const fs::path& root) {
             addItems(root / "admin", "admin", 10);
             addItems(root / "admin" / "old", "old", 3);
         },
         {{"admin", 10}}},
        {"a list with an empty folder and a hidden one",
         [](const fs::path& root) {
             addItems(root / "admin", "admin", 2);
             fs::create_directories(root / "admin" / "backup");
             fs::create_directories(root / "admin" / ".git" / "objects");
         },
         {{"admin", 2}}},
        {"an account of two lists, one with a folder of its own",
         [](const fs::path& root) {
             addItems(root / "acct" / "work", "work", 2);
             addItems(root / "acct" / "home", "home", 1);
             addItems(root / "acct" / "home" / "archive", "archived", 4);
             writeText((root / "acct" / "displayname").string(), "Account\n");
         },
         {{"acct/home", 1}, {"acct/work", 2}}},
        {"a folder named like an item is no item",
         [](const fs::path& root) { addItems(root / "acct" / "trip.ics", "trip", 1); },
         {{"acct/trip.ics", 1}}},
        {"an empty list", [](const fs::path& root) { fs::create_directories(root / "empty"); }, {{"empty", 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder temporary;
        const fs::path root = fs::path(temporary.path()) / "calendars";
        c.layout(root);
        const VdirFolder folder(root.string());
        const auto listing = folder.listing();
        ASSERT_TRUE(listing);
        EXPECT_EQ(collectionsListed(*listing), c.collections);
        EXPECT_EQ(collectionsRead(folder), c.collections);
    }
}

// Change notices: a folder made inside a list that holds items changes
// nothing; a list left without items that holds a folder, or a folder made
// in an empty list, needs the whole listing, which then tells an account.
TEST(VdirFolderLayout, TheListingKeptByNoticesAgreesWithAFirstRead) {
    TemporaryFolder temporary;
    const fs::path root = fs::path(temporary.path()) / "calendars";
    addItems(root / "admin", "admin", 2);
    fs::create_directories(root / "empty");
    const VdirFolder folder(root.string());
    auto listing = folder.listing();
    ASSERT_TRUE(listing);
    const auto adminItems = listing->collections.front().collection.id == "admin" ? listing->collections.front().items
                                                                                  : listing->collections.back().items;

    addItems(root / "admin" / "old", "old", 3);
    const std::vector<VdirNamedChange> folderMade{{(root / "admin").string(), "old"}};
    ASSERT_TRUE(folder.update(*listing, folderMade)) << "nothing to list again";
    EXPECT_EQ(collectionsListed(*listing), (std::map<std::string, std::size_t>{{"admin", 2}, {"empty", 0}}));
    for (const auto& [collection, items] : listing->collections) {
        if (collection.id != "admin") continue;
        EXPECT_EQ(items, adminItems) << "the list's items as they were";
    }
    EXPECT_EQ(collectionsListed(*folder.listing()), collectionsListed(*listing));

    addItems(root / "admin", "admin", 3);  // a third item comes
    ASSERT_TRUE(folder.update(*listing, {{(root / "admin").string(), "admin-2.ics"}}));
    EXPECT_EQ(collectionsListed(*listing), (std::map<std::string, std::size_t>{{"admin", 3}, {"empty", 0}}));

    // The list's last items go: the folder is now an account of one list.
    for (int i = 0; i < 3; ++i) fs::remove(root / "admin" / ("admin-" + std::to_string(i) + ".ics"));
    const std::vector<VdirNamedChange> emptied{{(root / "admin").string(), "admin-0.ics"},
                                               {(root / "admin").string(), "admin-1.ics"},
                                               {(root / "admin").string(), "admin-2.ics"}};
    EXPECT_FALSE(folder.update(*listing, emptied));
    EXPECT_EQ(collectionsListed(*folder.listing()),
              (std::map<std::string, std::size_t>{{"admin/old", 3}, {"empty", 0}}));

    listing = folder.listing();
    fs::create_directories(root / "empty" / "inner");
    addItems(root / "empty" / "inner", "inner", 1);
    EXPECT_FALSE(folder.update(*listing, {{(root / "empty").string(), "inner"}}));
    EXPECT_EQ(collectionsListed(*folder.listing()),
              (std::map<std::string, std::size_t>{{"admin/old", 3}, {"empty/inner", 1}}));
}
