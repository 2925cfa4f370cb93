/*
 * Checks how a collection of reminder lists takes in a store's snapshot and keeps a selection over
 * it. An update filters and sorts what it is given, then keeps the selected list if it is still
 * there or falls back to another. Counts, progress and open reminders are those of the selected
 * list, so the tests set a selection before they read them. Selecting, cycling and completing then
 * work on the state the last update left.
 */
#include "reminders/reminder_collection.h"

#include <gtest/gtest.h>

#include "reminders_test_support.h"

using namespace perchlight;
using namespace reminders_test;

namespace {

std::vector<std::string> listIDs(const ReminderCollection& c) {
    std::vector<std::string> ids;
    for (const auto& l : c.lists()) ids.push_back(l.id);
    return ids;
}

std::vector<std::string> itemIDs(const std::vector<ReminderItem>& items) {
    std::vector<std::string> ids;
    for (const auto& i : items) ids.push_back(i.id);
    return ids;
}

// The lists are deliberately out of title order. Home has one open and one completed reminder,
// Work has one open, and Errands has none.
ReminderSnapshot threeLists() {
    return {{list("w", "Work"), list("h", "Home"), list("e", "Errands")},
            {item("h1", "h"), item("h2", "h", "b", std::nullopt, std::nullopt, true), item("w1", "w")},
            std::nullopt};
}

}  // namespace

TEST(ReminderCollection, UpdateTakesUniqueListsAndTheirReminders) {
    ReminderCollection c;
    c.update({{list("b", "Beta"), list("a", "Alpha"), list("b", "Duplicate"), list("", "No id")},
              {item("1", "a"), item("2", "missing"), item("1", "b"), item("", "a"), item("3", "b")},
              std::nullopt});
    EXPECT_EQ(listIDs(c), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(c.list("b")->title, "Beta") << "the first occurrence wins";
    // Of five reminders two remain: one names an unknown list, one repeats the ID 1 although it is
    // in another list, and one has no ID.
    EXPECT_EQ(itemIDs(c.items()), (std::vector<std::string>{"1", "3"}));
    EXPECT_EQ(c.selectedID(), "a") << "first list by title";
}

TEST(ReminderCollection, UnavailableListsAreThoseTakenEachOnce) {
    ReminderCollection c;
    ReminderSnapshot snapshot{
        {list("a", "Alpha"), list("b", "Beta")}, {item("1", "b")}, std::nullopt, {"b", "gone", "b"}};
    c.update(snapshot);
    // "gone" names no list in the snapshot and the second "b" is a repeat, so a single entry is
    // left.
    EXPECT_EQ(c.unavailableListIDs(), (std::vector<std::string>{"b"}));
    EXPECT_TRUE(c.isUnavailable("b"));
    EXPECT_FALSE(c.isUnavailable("a"));
    EXPECT_EQ(itemIDs(c.items()), (std::vector<std::string>{"1"})) << "what it last held stays";
    snapshot.unavailableListIDs.clear();
    c.update(snapshot);
    EXPECT_TRUE(c.unavailableListIDs().empty());
}

TEST(ReminderCollection, ListsWithEqualTitlesFollowTheirIDs) {
    ReminderCollection c;
    c.update({{list("z", "Same"), list("y", "same"), list("x", "List 10"), list("w", "List 2")}, {}, std::nullopt});
    // Titles compare without regard to case and with numbers by value: List 2 comes before List
    // 10, and Same and same tie, so their IDs put y before z.
    EXPECT_EQ(listIDs(c), (std::vector<std::string>{"w", "x", "y", "z"}));
}

TEST(ReminderCollection, SelectionSurvivesOrFallsBack) {
    // The wanted ID is given before any list is known and must be kept until the first update
    // brings that list.
    ReminderCollection c(std::string("h"));
    c.update(threeLists());
    EXPECT_EQ(c.selectedID(), "h");
    // Only Home's h1 and h2 count, with h2 completed, so progress is 1 of 2; Work's reminder stays
    // out.
    EXPECT_EQ(c.totalCount(), 2);
    EXPECT_EQ(c.completedCount(), 1);
    EXPECT_EQ(c.progress(), 0.5);

    ReminderSnapshot withoutHome = threeLists();
    withoutHome.lists.erase(withoutHome.lists.begin() + 1);
    withoutHome.defaultListID = "w";
    c.update(withoutHome);
    EXPECT_EQ(c.selectedID(), "w") << "the store's default list";

    // Removes Work while defaultListID still names it, so the default no longer points to a list.
    withoutHome.lists.erase(withoutHome.lists.begin());
    c.update(withoutHome);
    EXPECT_EQ(c.selectedID(), "e") << "default gone: the first list";

    c.update({});
    EXPECT_EQ(c.selectedID(), std::nullopt);
    // With no reminders progress is 0, not a division by zero.
    EXPECT_EQ(c.progress(), 0);
}

TEST(ReminderCollection, SelectAndCycle) {
    ReminderCollection c;
    c.update(threeLists());  // Errands, Home, Work
    EXPECT_FALSE(c.select("e")) << "already selected";
    EXPECT_FALSE(c.select("nope"));
    EXPECT_FALSE(c.cycle(0));
    EXPECT_TRUE(c.select("w"));
    EXPECT_EQ(c.selectedIndex(), 2);
    EXPECT_TRUE(c.cycle(1));
    EXPECT_EQ(c.selectedID(), "e") << "wraps from the last to the first";
    EXPECT_TRUE(c.select("w"));
    // From index 2, four steps back is -2, which wraps among three lists to index 1, Home.
    EXPECT_TRUE(c.cycle(-4));
    EXPECT_EQ(c.selectedID(), "h");
    EXPECT_TRUE(c.cycle(-1));
    EXPECT_TRUE(c.cycle(-1));
    EXPECT_EQ(c.selectedID(), "w") << "wraps from the first to the last";
    EXPECT_FALSE(c.cycle(3)) << "a full turn lands on the same list";

    ReminderCollection single;
    single.update({{list("a", "A")}, {}, std::nullopt});
    EXPECT_FALSE(single.cycle(1));
}

TEST(ReminderCollection, MarkCompleted) {
    ReminderCollection c(std::string("h"));
    c.update(threeLists());
    const ReminderCollection before = c;
    c.markCompleted("missing");
    // Compares the whole collection with the copy, so an unknown ID must change nothing at all.
    EXPECT_EQ(c, before);
    c.markCompleted("h1");
    // h1 was Home's only open reminder; Work's w1 is still open but is not in the selected list.
    EXPECT_TRUE(c.open().empty());
    EXPECT_EQ(c.completedCount(), 2);
    EXPECT_EQ(c.progress(), 1);
}
