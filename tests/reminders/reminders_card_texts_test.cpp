/*
 * Checks the words, badges, buttons and menu entries that the reminders card derives from its
 * state, with no controller or store involved. Each test builds plain input, either a
 * RemindersCardState written as an ordered list of flags or a ReminderCollection filled from a
 * snapshot, passes it to a function and compares the returned value. The tests share no state, so
 * their order does not matter. Since the flags are positional, a member added or moved in one of
 * those structs can shift the meaning of the initializers here and still compile.
 */
#include <gtest/gtest.h>

#include "reminders/reminder_collection.h"
#include "reminders/reminders_card_texts.h"
#include "reminders_test_support.h"

using namespace perchlight;
using reminders_test::item;
using reminders_test::list;

namespace {

using Auth = ReminderAuthorization;

// The selection goes in through the constructor and the snapshot follows, so update meets a list
// that is already chosen. The snapshot names no default list, so a test that wants a certain list
// selected passes its id here.
ReminderCollection collectionOf(std::vector<ReminderList> lists, std::vector<ReminderItem> items,
                                std::optional<std::string> selected) {
    ReminderCollection collection(std::move(selected));
    collection.update({std::move(lists), std::move(items), std::nullopt});
    return collection;
}

}  // namespace

// With authorized access, open items give rows even after an error. Without items, an error gives
// the message, and loading gives it only while there are no lists; with lists present, loading
// still gives allClear. The optional last string replaces the restricted wording but not the
// denied one.
TEST(RemindersCardTexts, CentreMessageAndControlFollowAccessAndLoading) {
    struct Case {
        RemindersCardState state;
        RemindersCentre centre;
        std::string message;
        RemindersMessageControl control;
    };
    using C = RemindersCentre;
    using M = RemindersMessageControl;
    // authorization, open items, lists, loading, connecting, error
    const Case cases[] = {
        {{Auth::authorized, true, true, false, false, true},
         C::rows,
         "Couldn\u2019t refresh\nyour reminders.",
         M::tryAgain},
        {{Auth::authorized, false, true, false, false, false}, C::allClear, "Loading your reminders\u2026", M::none},
        {{Auth::authorized, false, false, false, false, false}, C::allClear, "Loading your reminders\u2026", M::none},
        {{Auth::authorized, false, true, true, false, false}, C::allClear, "Loading your reminders\u2026", M::none},
        {{Auth::authorized, false, false, true, false, false}, C::message, "Loading your reminders\u2026", M::none},
        {{Auth::authorized, false, true, false, false, true},
         C::message,
         "Couldn\u2019t refresh\nyour reminders.",
         M::tryAgain},
        {{Auth::notDetermined, false, false, false, false, false},
         C::message,
         "Your reminders,\nright here.",
         M::connect},
        {{Auth::notDetermined, false, false, false, true, false}, C::message, "Waiting for access\u2026", M::spinner},
        {{Auth::denied, false, false, false, false, false},
         C::message,
         "Allow access to\nsee your reminders.",
         M::openSettings},
        {{Auth::restricted, false, false, false, false, false},
         C::message,
         "Access is restricted\non this computer.",
         M::openSettings},
        // The store in use is not there for a reason of the app's own.
        {{Auth::restricted, false, false, false, false, false, "Part missing.\nReinstall."},
         C::message,
         "Part missing.\nReinstall.",
         M::openSettings},
        {{Auth::denied, false, false, false, false, false, "Part missing."},
         C::message,
         "Allow access to\nsee your reminders.",
         M::openSettings},
    };
    // The three functions are asked about each state independently, even where the centre is rows
    // or allClear. That is why those cases expect a text too: authorized without an error gives
    // the loading text whether or not the loading flag is set.
    for (const Case& c : cases) {
        EXPECT_EQ(remindersCentre(c.state), c.centre) << c.message;
        EXPECT_EQ(remindersMessageText(c.state), c.message);
        EXPECT_EQ(remindersMessageControl(c.state), c.control) << c.message;
    }
    EXPECT_EQ(remindersMessageControlTitle(M::connect), "Connect Reminders");
    EXPECT_EQ(remindersMessageControlTitle(M::openSettings), "Reminders settings");
    EXPECT_EQ(remindersMessageControlTitle(M::tryAgain), "Try again");
    EXPECT_EQ(remindersMessageControlTitle(M::spinner), "");
}

TEST(RemindersCardTexts, BadgeAndOpenButtonNameTheSelectedList) {
    EXPECT_FALSE(remindersBadge(ReminderCollection{}));
    // b is the second of three and the position counts from one, so the badge reads 2/3 and not
    // 1/3.
    const auto three = collectionOf({list("a", "A"), list("b", "B"), list("c", "C")}, {}, "b");
    EXPECT_EQ(remindersBadge(three)->text, "2/3");
    EXPECT_EQ(remindersBadge(three)->accessibleName, "List 2 of 3");

    // A null list is valid input: the button falls back to the general title and is disabled. With
    // a list, the second argument decides whether it is enabled.
    const RemindersOpenButton none = remindersOpenButton(nullptr, false);
    EXPECT_EQ(none.title, "Reminders");
    EXPECT_FALSE(none.enabled);
    const ReminderList groceries = list("g", "Groceries");
    EXPECT_EQ(remindersOpenButton(&groceries, false).help, "Open Groceries");
    EXPECT_TRUE(remindersOpenButton(&groceries, false).enabled);
    EXPECT_FALSE(remindersOpenButton(&groceries, true).enabled);
}

TEST(RemindersCardTexts, BarShowsCountStatusAndPlusByState) {
    // Home holds item 1, open, and item 2, completed; item 3 belongs to Shared. The count covers
    // the selected list alone, so it is 1 of 2 and not 1 of 3.
    const auto collection = collectionOf(
        {list("a", "Home"), list("r", "Shared", false)},
        {item("1", "a", "x"), item("2", "a", "y", std::nullopt, std::nullopt, true), item("3", "r", "z")}, "a");
    RemindersCardState authorized{Auth::authorized, true, true, false, false, false};
    RemindersBar bar = remindersBar(authorized, collection, std::nullopt, true);
    EXPECT_EQ(bar.countText, "1/2 done");
    EXPECT_EQ(bar.status, RemindersBar::Status::none);
    EXPECT_TRUE(bar.showsNewButton);
    EXPECT_TRUE(bar.newEnabled);
    EXPECT_EQ(bar.newHelp, "New reminder in Home");

    // The error text is the same in both calls and only isLoading differs: loading takes the
    // status first, and the warning shows once it ends.
    authorized.isLoading = true;
    EXPECT_EQ(remindersBar(authorized, collection, "Boom", true).status, RemindersBar::Status::spinner);
    authorized.isLoading = false;
    bar = remindersBar(authorized, collection, "Boom", true);
    EXPECT_EQ(bar.status, RemindersBar::Status::warning);
    EXPECT_EQ(bar.warningHelp, "Boom");

    // On a read-only list the button's help gives the reason it is disabled, while the accessible
    // name goes on naming the list.
    const auto readOnly = collectionOf({list("r", "Shared", false)}, {}, "r");
    bar = remindersBar(authorized, readOnly, std::nullopt, false);
    EXPECT_FALSE(bar.newEnabled);
    EXPECT_EQ(bar.newHelp, "This list is read-only");
    EXPECT_EQ(bar.newAccessibleName, "New reminder in Shared");

    // The count depends on access and not on having lists: denied leaves it out together with the
    // plus button, while authorized with an empty collection still counts 0/0.
    const RemindersCardState denied{Auth::denied, false, false, false, false, false};
    bar = remindersBar(denied, ReminderCollection{}, std::nullopt, false);
    EXPECT_FALSE(bar.countText);
    EXPECT_FALSE(bar.showsNewButton);
    EXPECT_EQ(
        remindersBar({Auth::authorized, false, false, true, false, false}, ReminderCollection{}, std::nullopt, false)
            .countText,
        "0/0 done");
}

TEST(RemindersCardTexts, MenuEntriesFollowListsItemsAndTheViewport) {
    // Separators become a dash, so one comparison covers the wording, the order and the grouping
    // of the entries.
    const auto titles = [](const std::vector<RemindersMenuEntry>& entries) {
        std::vector<std::string> result;
        for (const auto& entry : entries) {
            result.push_back(entry.kind == RemindersMenuEntry::Kind::separator ? "-" : entry.title);
        }
        return result;
    };
    // Nothing selected: the first two are disabled and nothing else is offered.
    const auto empty = remindersMenuEntries(ReminderCollection{}, {true, false, false, false});
    EXPECT_EQ(titles(empty), (std::vector<std::string>{"New reminder\u2026", "Open this list", "-", "Refresh reminders",
                                                       "Open Calendar Folder", "-"}));
    EXPECT_FALSE(empty[0].enabled);
    EXPECT_FALSE(empty[1].enabled);

    const auto two = collectionOf({list("a", "Alpha"), list("b", "Beta")}, {item("1", "b")}, "b");
    const auto full = remindersMenuEntries(two, {true, true, true, true});
    EXPECT_EQ(titles(full), (std::vector<std::string>{"New reminder\u2026", "Open this list", "-", "Switch list",
                                                      "Next list", "Previous list", "-", "Show soonest due", "-",
                                                      "Refresh reminders", "Open Calendar Folder", "-"}));
    EXPECT_TRUE(full[0].enabled);
    EXPECT_FALSE(full[1].enabled);  // the opener is busy
    // The size is asserted, not just expected, because the lines below index the children and
    // would read past the end of a shorter vector.
    ASSERT_EQ(full[3].children.size(), 2u);
    EXPECT_FALSE(full[3].children[0].checked);
    EXPECT_TRUE(full[3].children[1].checked);
    EXPECT_EQ(full[3].children[1].listID, "b");
    // Index 7 counts the separators: New 0, Open 1, separator 2, Switch 3, Next 4, Previous 5,
    // separator 6. A new entry above it moves this index and the one on the next line.
    EXPECT_FALSE(full[7].enabled);  // already at the soonest
    EXPECT_TRUE(remindersMenuEntries(two, {true, false, true, false})[7].enabled);

    // With a single list there is nothing to step to, so Next list and Previous list are left out
    // while Switch list stays.
    const auto one = collectionOf({list("a", "Alpha")}, {}, "a");
    EXPECT_EQ(titles(remindersMenuEntries(one, {false, false, false, false})),
              (std::vector<std::string>{"New reminder\u2026", "Open this list", "-", "Switch list", "Refresh reminders",
                                        "Open Calendar Folder", "-"}));
}
