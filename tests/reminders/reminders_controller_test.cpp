/*
 * Drives a RemindersController against a fake store whose answers the tests release by hand, so
 * that reads, access requests, completions and creations can overlap in a chosen order. A call on
 * the controller queues a request in the store; answering a read takes the oldest one off the
 * queue, and the test then compares the controller's state with what it expects. A rig ties the
 * two together and records what the controller reports through its callbacks and its completed
 * signal. The usual start is to enable the controller and answer one read, since it fetches
 * nothing while it is off.
 */
#include "reminders/reminders_controller.h"

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "fake_reminders_store.h"
#include "reminders_test_support.h"

using namespace perchlight;
using namespace reminders_test;
using Auth = ReminderAuthorization;

namespace {

// Work (writable, 12 open), Home (writable, 2 open), Shelf (read-only).
ReminderSnapshot controllerSnapshot() {
    ReminderSnapshot s;
    s.lists = {list("work", "Work"), list("home", "Home"), list("shelf", "Shelf", false)};
    // Due values fall as the number rises: w0 gets 1000 and w11 gets 989, so w11 is the soonest of
    // Work and w0 the farthest. These items come first, so items[n] is "wn" for 0 to 11; later
    // tests index the vector on that basis.
    for (int i = 0; i < 12; ++i)
        s.items.push_back(item("w" + std::to_string(i), "work", "Work " + std::to_string(i), timedDue(1000 - i)));
    s.items.push_back(item("h1", "home", "Dishes", timedDue(50)));
    s.items.push_back(item("h2", "home", "Laundry"));
    s.items.push_back(item("s1", "shelf", "Read"));
    // The controller turns to this list when no stored choice exists or the stored one is not
    // among the lists.
    s.defaultListID = "work";
    return s;
}

// Owns one controller and shares the fake store with it, so a test can answer requests after the
// controller has made them. The callbacks capture this, so a rig has to stay where it was
// constructed.
struct ControllerRig {
    std::shared_ptr<FakeRemindersStore> store = std::make_shared<FakeRemindersStore>();
    std::unique_ptr<RemindersController> controller;
    std::vector<std::optional<std::string>> remembered;
    std::vector<ReminderItem> completedItems;
    int interactions = 0;

    // The controller starts switched off, with the stored choice if one is given. The callbacks
    // are attached after construction, so remembered holds just the reports made from then on.
    explicit ControllerRig(std::optional<std::string> selected = std::nullopt) {
        controller = std::make_unique<RemindersController>(store, selected);
        controller->onSelectedListChange = [this](const std::optional<std::string>& id) { remembered.push_back(id); };
        controller->onInteraction = [this] { ++interactions; };
        QObject::connect(controller.get(), &RemindersController::completed,
                         [this](const ReminderItem& i) { completedItems.push_back(i); });
    }

    // Enabled and loaded with the snapshot.
    RemindersController& loaded() {
        // Enabling starts a read by itself when the store grants access, and the next line answers
        // it. The order matters: before that there is no read waiting to be answered.
        controller->setEnabled(true);
        store->answerFetch(controllerSnapshot());
        return *controller;
    }

    // Searches the open items of the selected list only, so an item of another list throws and
    // ends the test. The reference points into the controller's own list; copy the item if it is
    // needed after a completion or a read.
    const ReminderItem& openItem(const std::string& id) const {
        for (const auto& i : controller->openItems())
            if (i.id == id) return i;
        throw std::runtime_error("no open item " + id);
    }
};

}  // namespace

TEST(RemindersController, StoredListIsKeptOrReplacedOnTheFirstFetch) {
    // A stored id is taken as the selection before any list is known. The first read confirms it
    // and reports it once, although the selection did not change.
    ControllerRig kept(std::string("home"));
    EXPECT_EQ(kept.controller->collection().selectedID(), "home") << "before the first fetch";
    kept.loaded();
    EXPECT_EQ(kept.controller->collection().selectedID(), "home");
    EXPECT_EQ(kept.remembered, (std::vector<std::optional<std::string>>{"home"}));

    // The stored list is not in the snapshot, so the default list is shown but not reported.
    // Reporting it would overwrite the user's choice, which could then not return with a later
    // read.
    ControllerRig gone(std::string("deleted"));
    gone.loaded();
    EXPECT_EQ(gone.controller->collection().selectedID(), "work") << "the store's default list";
    EXPECT_TRUE(gone.remembered.empty()) << "only the user changes the stored choice";
    EXPECT_EQ(gone.controller->viewport().offset, gone.controller->viewport().maximumOffset());

    // With nothing stored there is no choice to protect, so here the default list is reported and
    // becomes the stored one.
    ControllerRig fresh;
    fresh.loaded();
    EXPECT_EQ(fresh.remembered, (std::vector<std::optional<std::string>>{"work"})) << "nothing stored yet";
}

// A store that now names the stored list differently says so before its
// read answers: the list stays chosen and is stored under its new id; a
// renewal of another id changes nothing.
TEST(RemindersController, ARenewedIdOfTheStoredListIsFollowedAndStored) {
    ControllerRig rig(std::string("ho me"));
    rig.controller->setEnabled(true);
    // The arguments are the old id and the new one. "shelf" is not the selected id, so this
    // renewal must leave the selection alone and report nothing.
    rig.controller->renewSelectedListID("shelf", "work");
    EXPECT_TRUE(rig.remembered.empty());
    // This comes while the read is still waiting. Without it, "ho me" would be missing from the
    // snapshot and the controller would fall back to "work" instead of keeping the list.
    rig.controller->renewSelectedListID("ho me", "home");
    rig.store->answerFetch(controllerSnapshot());
    EXPECT_EQ(rig.controller->collection().selectedID(), "home");
    EXPECT_EQ(rig.remembered.front(), "home");
    // The renewal and the read may each report the list, so the number of reports is left open;
    // what matters is that none names another id.
    EXPECT_TRUE(std::all_of(rig.remembered.begin(), rig.remembered.end(),
                            [](const std::optional<std::string>& id) { return id == "home"; }));
}

TEST(RemindersController, TheUsersListComesBackAfterAReadWithoutIt) {
    ControllerRig rig(std::string("shelf"));
    rig.loaded();
    ASSERT_EQ(rig.controller->collection().selectedID(), "shelf");
    // Loading has already reported "shelf". Clearing it lets the later check show that the
    // fallback to "work" reports nothing.
    rig.remembered.clear();
    // The list is switched off for a while (or another store is read).
    ReminderSnapshot without = controllerSnapshot();
    without.lists.erase(std::remove_if(without.lists.begin(), without.lists.end(),
                                       [](const ReminderList& l) { return l.id == "shelf"; }),
                        without.lists.end());
    rig.controller->refresh();
    rig.store->answerFetch(without);
    EXPECT_EQ(rig.controller->collection().selectedID(), "work");
    // A second read without the list makes sure that the first fallback did not quietly become the
    // wanted list. If it had, "shelf" would not come back below.
    rig.controller->refresh();
    rig.store->answerFetch(without);
    EXPECT_TRUE(rig.remembered.empty());
    rig.controller->refresh();
    rig.store->answerFetch(controllerSnapshot());
    EXPECT_EQ(rig.controller->collection().selectedID(), "shelf");
    EXPECT_EQ(rig.controller->openItems().size(), 1u);

    // The user's own choice made while it is missing is the new choice.
    rig.controller->refresh();
    rig.store->answerFetch(without);
    // "home" now replaces "shelf" as the wanted list, so the full read that follows brings "shelf"
    // back among the lists but does not switch to it.
    rig.controller->selectList("home", true);
    rig.controller->refresh();
    rig.store->answerFetch(controllerSnapshot());
    EXPECT_EQ(rig.controller->collection().selectedID(), "home");
    EXPECT_EQ(rig.remembered.back(), "home");
}

// A list that did not answer stays, with what it last held: the card keeps
// it chosen and says it did not answer while it shows that list, and
// nothing while it shows another.
TEST(RemindersController, AListThatDidNotAnswerIsSaidOnlyWhileShown) {
    ControllerRig rig(std::string("home"));
    rig.loaded();
    rig.remembered.clear();
    // The silent list and its two items are still in the snapshot; only unavailableListIDs tells
    // that they are left from before. This is why the card can go on showing two open items beside
    // the error.
    ReminderSnapshot homeSilent = controllerSnapshot();
    homeSilent.unavailableListIDs = {"home"};
    const std::optional<std::string> timedOut = "Reminders took too long to respond. Try refreshing.";

    rig.controller->refresh();
    rig.store->answerFetch(homeSilent);
    EXPECT_EQ(rig.controller->collection().selectedID(), "home");
    EXPECT_EQ(rig.controller->openItems().size(), 2u);
    EXPECT_EQ(rig.controller->errorMessage(), timedOut);
    EXPECT_EQ(rig.remembered, (std::vector<std::optional<std::string>>{"home"})) << "the stored list stays";

    // From Home a step of 1 leads to Shelf, which did answer. The message goes and comes back with
    // the selection, with no read in between, so it has to follow the shown list and not be
    // cleared for good when the user leaves.
    rig.controller->browse(1);
    EXPECT_NE(rig.controller->collection().selectedID(), "home");
    EXPECT_EQ(rig.controller->errorMessage(), std::nullopt);
    rig.controller->selectList("home", true);
    EXPECT_EQ(rig.controller->errorMessage(), timedOut);

    rig.controller->refresh();
    rig.store->answerFetch(controllerSnapshot());
    EXPECT_EQ(rig.controller->errorMessage(), std::nullopt) << "it answered again";

    // Another list silent: the card on "home" says nothing.
    ReminderSnapshot shelfSilent = controllerSnapshot();
    shelfSilent.unavailableListIDs = {"shelf"};
    rig.controller->refresh();
    rig.store->answerFetch(shelfSilent);
    EXPECT_EQ(rig.controller->errorMessage(), std::nullopt);
}

TEST(RemindersController, RefreshNeedsEnabledAccessAndNoConnection) {
    ControllerRig f;
    // Refreshing while off is a quiet no-op: it reaches neither the store nor an error.
    f.controller->refresh();
    EXPECT_EQ(f.store->fetchCalls, 0) << "disabled";

    f.loaded();
    // Access is withdrawn behind the controller's back. The refresh asks for it again, and the
    // lists, items and viewport from the earlier load are dropped instead of staying on view.
    f.store->access = Auth::denied;
    f.controller->refresh();
    EXPECT_EQ(f.controller->authorization(), Auth::denied);
    EXPECT_TRUE(f.controller->collection().lists().empty());
    EXPECT_EQ(f.controller->collection().selectedID(), "work") << "the preferred list stays as the selection id";
    EXPECT_TRUE(f.controller->openItems().empty());
    EXPECT_EQ(f.controller->viewport().count, 0);
    EXPECT_EQ(f.controller->viewport().offset, 0);
}

TEST(RemindersController, OnlyTheLatestFetchApplies) {
    ControllerRig f;
    // Enabling starts the first read and refresh the second, so two are waiting. The store answers
    // the older one first, and its full snapshot must be ignored because a newer read has been
    // started.
    f.controller->setEnabled(true);
    f.controller->refresh();
    ASSERT_EQ(f.store->fetches.size(), 2u);
    f.store->answerFetch(controllerSnapshot());
    EXPECT_TRUE(f.controller->collection().lists().empty()) << "the first answer is dropped";
    EXPECT_TRUE(f.controller->isLoading());
    // The latest read ends in a cancellation: loading stops, and the snapshot dropped earlier is
    // not brought back.
    f.store->answerFetch(ReminderError::cancelled);
    EXPECT_FALSE(f.controller->isLoading());
    EXPECT_TRUE(f.controller->collection().lists().empty());

    // The same overlap with the answers swapped: the superseded read is cancelled, which must not
    // end the loading state that belongs to the newer one.
    f.controller->refresh();
    f.controller->refresh();
    f.store->answerFetch(ReminderError::cancelled);
    EXPECT_TRUE(f.controller->isLoading()) << "a superseded cancellation changes nothing";
    f.store->answerFetch(controllerSnapshot());
    EXPECT_EQ(f.controller->collection().lists().size(), 3u);
    EXPECT_FALSE(f.controller->isLoading());
}

TEST(RemindersController, FetchFailuresKeepTheContents) {
    struct Case {
        const char* name;
        ReminderFailure failure;
        std::optional<std::string> message;
    };
    // A time-out has wording of its own and an unknown error gets a general text, so "disk on
    // fire" never reaches the card. A cancellation is no failure to the user and sets no message.
    const Case cases[] = {
        {"time-out", ReminderFailure::of(ReminderError::timedOut),
         "Reminders took too long to respond. Try refreshing."},
        {"cancelled shows nothing", ReminderFailure::of(ReminderError::cancelled), std::nullopt},
        {"another error", ReminderFailure::other("disk on fire"), "Reminders couldn\u2019t be loaded. Try refreshing."},
    };
    for (const Case& c : cases) {
        ControllerRig f;
        f.loaded();
        f.controller->refresh();
        f.store->answerFetch(c.failure);
        EXPECT_EQ(f.controller->errorMessage(), c.message) << c.name;
        // The 12 open items come from the load before the failure; a failed read neither empties
        // nor reduces them.
        EXPECT_EQ(f.controller->openItems().size(), 12u) << c.name;
        EXPECT_FALSE(f.controller->isLoading()) << c.name;
    }
}

TEST(RemindersController, AccessLostDuringAFetchClearsTheCard) {
    ControllerRig f;
    f.loaded();
    f.controller->refresh();
    // The read began with access and ends without it. The answer itself is a good snapshot, so the
    // controller has to look at access again when the answer arrives, or it would fill a card that
    // should be empty.
    f.store->access = Auth::denied;
    f.store->answerFetch(controllerSnapshot());
    EXPECT_TRUE(f.controller->collection().lists().empty());
    EXPECT_EQ(f.controller->authorization(), Auth::denied);
}

TEST(RemindersController, FetchKeepsOrFollowsTheViewport) {
    ControllerRig f;
    RemindersController& c = f.loaded();
    // A load leaves the viewport at its maximum offset, the soonest end. Scrolling away first is
    // what lets the next read show that a chosen place is kept.
    c.scroll(50);
    const double scrolled = c.viewport().offset;
    c.refresh();
    f.store->answerFetch(controllerSnapshot());
    EXPECT_EQ(c.viewport().offset, scrolled) << "scrolled away: the place is kept";

    c.showSoonest();
    ReminderSnapshot more = controllerSnapshot();
    // The new item is due at 10, sooner than w11 at 989, so it becomes the last row and the
    // maximum offset grows. An offset that was merely kept would now fall short of the end.
    more.items.push_back(item("w99", "work", "Later", timedDue(10)));
    c.refresh();
    f.store->answerFetch(more);
    EXPECT_EQ(c.viewport().offset, c.viewport().maximumOffset()) << "at the soonest end it follows it";
}

TEST(RemindersController, Connect) {
    ControllerRig denied;
    // Access was already decided, so connect must not ask for it again.
    denied.store->access = Auth::denied;
    denied.controller->setEnabled(true);
    denied.controller->connect();
    EXPECT_TRUE(denied.store->accessRequests.empty()) << "asked before: only a refresh";

    ControllerRig f;
    // With access undecided, enabling starts no read either, which is why the count below is still
    // 0 after the blocked refresh.
    f.store->access = Auth::notDetermined;
    f.controller->setEnabled(true);
    f.controller->connect();
    EXPECT_TRUE(f.controller->isConnecting());
    f.controller->refresh();
    EXPECT_EQ(f.store->fetchCalls, 0) << "connecting blocks refreshes";
    // The store's own access is set along with the answer, so the controller finds the same result
    // whether it uses the answer or asks the store again. One read then follows by itself.
    f.store->access = Auth::authorized;
    f.store->answerAccess(Auth::authorized);
    EXPECT_FALSE(f.controller->isConnecting());
    EXPECT_EQ(f.controller->authorization(), Auth::authorized);
    EXPECT_EQ(f.store->fetchCalls, 1);

    ControllerRig failing;
    failing.store->access = Auth::notDetermined;
    failing.controller->setEnabled(true);
    failing.controller->connect();
    // The failure's own text, "no", is not shown; the card gives a general message that invites
    // another try.
    failing.store->answerAccess(ReminderFailure::other("no"));
    EXPECT_EQ(failing.controller->errorMessage(), "Reminders couldn\u2019t be connected. Please try again.");
}

TEST(RemindersController, BrowseAndSelect) {
    ControllerRig f;
    RemindersController& c = f.loaded();  // Home, Shelf, Work; Work selected
    f.remembered.clear();
    // The lists are browsed in the order Home, Shelf, Work and not in that of the snapshot. From
    // Work at index 2, a step of 1 wraps to Home at 0, and a step of -1 wraps back to 2. The
    // scroll shows that a list reached by browsing opens at its soonest end whatever the place in
    // the list before.
    c.scroll(40);
    c.browse(1);
    EXPECT_EQ(c.collection().selectedID(), "home") << "wraps";
    EXPECT_EQ(c.browseDirection(), 1);
    EXPECT_EQ(c.viewport().offset, c.viewport().maximumOffset());
    EXPECT_EQ(f.remembered, (std::vector<std::optional<std::string>>{"home"}));
    c.browse(-1);
    EXPECT_EQ(c.collection().selectedID(), "work");
    EXPECT_EQ(c.browseDirection(), -1);

    const int before = f.interactions;
    // A copy and not a reference, since a reference would compare the collection with itself after
    // the call.
    const ReminderCollection collection = c.collection();
    c.browse(0);
    EXPECT_EQ(f.interactions, before + 1) << "a step of 0 only tells of the interaction";
    EXPECT_EQ(c.collection(), collection);

    // A direct choice has no side to come from, so the direction left by the last browse goes back
    // to 0.
    c.selectList("shelf", true);
    EXPECT_EQ(c.browseDirection(), 0);
    EXPECT_EQ(c.collection().selectedID(), "shelf");
    f.remembered.clear();
    c.selectList("shelf", true);
    EXPECT_TRUE(f.remembered.empty()) << "already selected";
}

TEST(RemindersController, CompletionThatSucceeds) {
    ControllerRig f;
    RemindersController& c = f.loaded();
    // Moves away from the soonest end, so that a completion that reset the viewport would be
    // noticed.
    c.scroll(30);
    const double offset = c.viewport().offset;
    // Copied because the row leaves the open items once the store confirms, and the signal is
    // compared with it afterwards.
    const ReminderItem target = f.openItem("w3");
    c.complete(target);
    EXPECT_EQ(c.pendingCompletionID(), "w3");
    EXPECT_EQ(c.openItems().size(), 12u) << "nothing leaves before the store confirms";
    // The store's answer does the work in one go: the row leaves, the pending id is cleared,
    // completed is emitted once with the item as it was passed, and a read is queued. That read is
    // left unanswered here.
    f.store->answerCompletion();
    EXPECT_EQ(c.pendingCompletionID(), std::nullopt);
    EXPECT_EQ(c.openItems().size(), 11u);
    EXPECT_EQ(c.viewport().offset, offset) << "no reset";
    ASSERT_EQ(f.completedItems.size(), 1u);
    EXPECT_EQ(f.completedItems[0], target);
    EXPECT_EQ(f.store->fetches.size(), 1u) << "a refresh follows";
}

TEST(RemindersController, CompletionsThatAreRefusedSilently) {
    ControllerRig f;
    RemindersController& c = f.loaded();
    // The item passed in has to equal the one on view, not just share its id. A changed title
    // means that the caller held an outdated row, and completing it could affect something the
    // user did not see.
    ReminderItem renamed = f.openItem("w1");
    renamed.title = "Renamed";
    c.complete(renamed);
    // This item matches the one in Home exactly, but Work is selected, and only rows of the shown
    // list can be completed.
    c.complete(item("h1", "home", "Dishes", timedDue(50)));
    EXPECT_TRUE(f.store->completions.empty()) << "changed, or of another list";

    c.selectList("shelf", true);
    c.complete(f.openItem("s1"));
    EXPECT_TRUE(f.store->completions.empty()) << "read-only list";

    // w1 is accepted and stays unanswered, so w2 meets a completion in progress and is dropped,
    // not queued for later.
    c.selectList("work", true);
    c.complete(f.openItem("w1"));
    c.complete(f.openItem("w2"));
    EXPECT_EQ(f.store->completions.size(), 1u) << "one at a time";
    EXPECT_EQ(c.errorMessage(), std::nullopt);
}

TEST(RemindersController, CompletionFailures) {
    struct Case {
        const char* name;
        ReminderFailure failure;
        std::string message;
    };
    // A reminder changed elsewhere gets advice to refresh, and any other error here gets the
    // general text without its own wording.
    const Case cases[] = {
        {"changed", ReminderFailure::of(ReminderError::changed),
         "This reminder changed in another app. Refresh and try again."},
        {"another error", ReminderFailure::other("io"), "This reminder couldn\u2019t be completed. Please try again."},
    };
    for (const Case& c : cases) {
        ControllerRig f;
        f.loaded();
        f.controller->complete(f.openItem("w1"));
        f.store->answerCompletion(c.failure);
        EXPECT_EQ(f.controller->errorMessage(), c.message) << c.name;
        // The row was never taken out, so after a failure there is nothing to put back; clearing
        // the pending id is enough to allow another try.
        EXPECT_EQ(f.controller->openItems().size(), 12u) << c.name;
        EXPECT_EQ(f.controller->pendingCompletionID(), std::nullopt) << c.name;
        EXPECT_TRUE(f.completedItems.empty()) << c.name;
    }
}

// A slow store goes on reading while a completion is still being saved:
// those reads keep the row pending and say nothing until the save answers.
TEST(RemindersController, ReadsWhileACompletionIsSavedKeepItPendingUntilItsAnswer) {
    // An empty outcome means that the store saved the completion; a failure in it means that it
    // refused.
    const struct {
        const char* name;
        ReminderOutcome outcome;
        std::optional<std::string> message;
    } cases[] = {
        {"saved", std::nullopt, std::nullopt},
        {"refused", ReminderFailure::of(ReminderError::readOnly), reminderErrorDescription(ReminderError::readOnly)},
    };
    for (const auto& c : cases) {
        ControllerRig f;
        f.loaded();
        f.controller->complete(f.openItem("w1"));
        // Both reads still list w1 as open, as a store does that has not finished writing. They
        // must not clear the pending id, or the w2 call inside the loop would start a second
        // completion.
        for (int read = 0; read < 2; ++read) {
            f.controller->refresh();
            f.store->answerFetch(controllerSnapshot());
            EXPECT_EQ(f.controller->pendingCompletionID(), "w1") << c.name;
            EXPECT_EQ(f.controller->errorMessage(), std::nullopt) << c.name;
            f.controller->complete(f.openItem("w2"));
            EXPECT_EQ(f.store->completions.size(), 1u) << c.name << ": one at a time";
        }
        f.store->answerCompletion(c.outcome);
        EXPECT_EQ(f.controller->pendingCompletionID(), std::nullopt) << c.name;
        EXPECT_EQ(f.controller->errorMessage(), c.message) << c.name;
        // The signal follows the saved outcome alone: one item for it and none for the refusal.
        EXPECT_EQ(f.completedItems.size(), c.outcome ? 0u : 1u) << c.name;
    }
}

// Leaving a pending completion (another list, another card, the card off)
// tells the store not to begin it; one it has begun goes on, so the row
// stays pending, holds nothing more, and then shows what the store did,
// neither celebrated nor told as a failure.
TEST(RemindersController, ALeftCompletionStaysPendingUntilTheStoreAnswersAndThenShowsWhatItDid) {
    const struct {
        const char* name;
        ReminderOutcome outcome;
        bool completed;
    } answers[] = {
        {"written", std::nullopt, true},
        {"not begun", ReminderFailure::of(ReminderError::cancelled), false},
        {"refused", ReminderFailure::of(ReminderError::saveFailed), false},
    };
    // Each way pairs an action that leaves the pending row with one that brings its list back.
    // Cancelling keeps the list on view, so it needs no way back. With the three answers this
    // makes nine runs, each with a rig of its own.
    const struct {
        const char* name;
        std::function<void(RemindersController&)> leave;
        std::function<void(RemindersController&)> comeBack;
    } ways[] = {
        {"another list", [](RemindersController& c) { c.browse(1); }, [](RemindersController& c) { c.browse(-1); }},
        {"another card", [](RemindersController& c) { c.cancelPendingCompletion(); }, [](RemindersController&) {}},
        {"the card off", [](RemindersController& c) { c.setEnabled(false); },
         [](RemindersController& c) { c.setEnabled(true); }},
    };
    for (const auto& way : ways) {
        for (const auto& answer : answers) {
            SCOPED_TRACE(std::string(way.name) + ", " + answer.name);
            ControllerRig f;
            RemindersController& c = f.loaded();
            c.complete(f.openItem("w1"));
            way.leave(c);
            // The request already handed to the store carries the cancellation, so the store can
            // see it before it begins to write.
            EXPECT_TRUE(f.store->completions.front().cancellation.isCancelled());
            // Leaving splits two things that otherwise go together: the id stays pending because
            // the outcome is unknown, while isSavingCompletion turns false at once.
            EXPECT_EQ(c.pendingCompletionID(), "w1") << "the store may be writing it";
            EXPECT_FALSE(c.isSavingCompletion());
            // The reads queued by leaving or coming back are then all answered, so that w2 can be
            // found again. The pending id has to survive them too.
            way.comeBack(c);
            while (!f.store->fetches.empty()) f.store->answerFetch(controllerSnapshot());
            EXPECT_EQ(c.pendingCompletionID(), "w1");
            const auto w2 = std::find_if(c.openItems().begin(), c.openItems().end(),
                                         [](const ReminderItem& i) { return i.id == "w2"; });
            ASSERT_NE(w2, c.openItems().end());
            c.complete(*w2);
            EXPECT_EQ(f.store->completions.size(), 1u) << "one at a time";

            f.store->answerCompletion(answer.outcome);
            EXPECT_EQ(c.pendingCompletionID(), std::nullopt);
            // No signal even for "written", and no message even for "refused": the user has moved
            // on, so only the row itself shows the result.
            EXPECT_TRUE(f.completedItems.empty());
            EXPECT_EQ(c.errorMessage(), std::nullopt);
            // The read that follows a written one still hands on the old reading.
            while (!f.store->fetches.empty()) f.store->answerFetch(controllerSnapshot());
            const bool open = std::any_of(c.openItems().begin(), c.openItems().end(),
                                          [](const ReminderItem& i) { return i.id == "w1"; });
            // The last snapshot lists w1 as open in each run. After "written" it must still stay
            // hidden, so the controller sets its knowledge of the write above a reading that
            // equals the old one; after the other two answers the row is open again.
            EXPECT_EQ(open, !answer.completed);
        }
    }
}

// A store whose server answers slowly took a completion: its reads then
// hand on the list as it was before the write, or time out. The row stays
// completed through them, and a hold on it as it was shown writes nothing;
// the store's own reading, once it comes, is shown as it is.
TEST(RemindersController, ACompletionTheStoreTookStaysCompletedThroughOldReadingsAndTimeOuts) {
    ControllerRig f;
    RemindersController& c = f.loaded();
    // Keeps the row as it was shown before the write. It equals what the old readings contain,
    // which makes it the right argument for the later attempts to complete it again.
    const ReminderItem row = f.openItem("w1");
    c.complete(row);
    f.store->answerCompletion();
    ASSERT_EQ(f.completedItems.size(), 1u);
    const auto isOpen = [&c](const std::string& id) {
        return std::any_of(c.openItems().begin(), c.openItems().end(),
                           [&id](const ReminderItem& i) { return i.id == id; });
    };
    // The same old contents, with Work marked as not answering.
    ReminderSnapshot unanswered = controllerSnapshot();
    unanswered.unavailableListIDs = {"work"};
    for (const ReminderResult<ReminderSnapshot>& read :
         {ReminderResult<ReminderSnapshot>(controllerSnapshot()), ReminderResult<ReminderSnapshot>(unanswered),
          ReminderResult<ReminderSnapshot>(ReminderError::timedOut)}) {
        SCOPED_TRACE(read.ok() ? (read.value().unavailableListIDs.empty() ? "the old reading" : "the list unanswered")
                               : "timed out");
        // Exactly one read waits at the start of each pass: first the one that follows the
        // completion, then the one started by the refresh at the end of the pass before.
        ASSERT_EQ(f.store->fetches.size(), 1u);
        f.store->answerFetch(read);
        EXPECT_FALSE(isOpen("w1"));
        // No item in these snapshots is completed, so the 1 comes from the completion the
        // controller remembers. The 11 open items are the 12 read, less w1.
        EXPECT_EQ(c.collection().completedCount(), 1);
        EXPECT_EQ(c.openItems().size(), 11u);
        c.complete(row);
        EXPECT_TRUE(f.store->completions.empty()) << "a second hold writes nothing";
        c.refresh();
    }
    // A read still running (the server slow) changes nothing meanwhile.
    c.complete(row);
    EXPECT_TRUE(f.store->completions.empty());
    EXPECT_FALSE(isOpen("w1"));

    // The store's own reading: completed. Once it is seen, a later change
    // by another app (opened again) shows as read.
    ReminderSnapshot done = controllerSnapshot();
    // Index 1 is w1 because the snapshot starts with w0; the assertion below stops the test if
    // that order changes.
    done.items[1].isCompleted = true;
    ASSERT_EQ(done.items[1].id, "w1");
    f.store->answerFetch(done);
    EXPECT_FALSE(isOpen("w1"));
    // The contents equal the old readings that were held back in the loop. The difference is that
    // the store has meanwhile shown w1 as completed, which ends the override, so the same reading
    // now means that it was opened again.
    ReminderSnapshot reopened = controllerSnapshot();
    c.refresh();
    f.store->answerFetch(reopened);
    EXPECT_TRUE(isOpen("w1")) << "open again in the store, as read";
}

// Another app's change of a completed reminder (opened again, renamed)
// is the store's own reading: shown as read at once.
TEST(RemindersController, AReadingThatChangedTheCompletedReminderIsShownAsRead) {
    ControllerRig f;
    RemindersController& c = f.loaded();
    c.complete(f.openItem("w1"));
    f.store->answerCompletion();
    ReminderSnapshot renamed = controllerSnapshot();
    // The changed title makes this reading differ from the row that was completed, so it cannot be
    // the state from before the write. An unchanged w1 would have stayed hidden here.
    renamed.items[1].title = "Work 1, again";
    f.store->answerFetch(renamed);
    EXPECT_TRUE(std::any_of(c.openItems().begin(), c.openItems().end(),
                            [](const ReminderItem& i) { return i.id == "w1" && i.title == "Work 1, again"; }));
}

TEST(RemindersController, CreateChecksInOrder) {
    ControllerRig off;
    std::vector<std::optional<ReminderError>> answers;
    // Turns each answer into an optional error, with an empty value for success, so that several
    // answers can be compared as one vector.
    const auto record = [&answers](ReminderResult<ReminderItem> r) {
        answers.push_back(r.ok() ? std::nullopt : r.failure().error);
    };
    // Both checks would fail for this draft: the title is blank and the controller is off. The
    // answer is emptyTitle, so the title is checked before access.
    off.controller->create(ReminderDraft::make("  ", "", std::nullopt), "work", record);
    off.controller->create(ReminderDraft::make("Milk", "", std::nullopt), "work", record);
    EXPECT_EQ(answers,
              (std::vector<std::optional<ReminderError>>{ReminderError::emptyTitle, ReminderError::accessDenied}));

    ControllerRig f;
    RemindersController& c = f.loaded();
    answers.clear();
    const ReminderDraft milk = ReminderDraft::make("Milk", "", std::nullopt);
    c.create(milk, "gone", record);
    c.create(milk, "shelf", record);
    EXPECT_FALSE(c.canCreate("shelf"));
    EXPECT_TRUE(c.canCreate("work"));
    // This request is accepted and stays open, so it adds no answer yet. The next one is refused
    // as busy although "home" is writable, which gives three answers for four calls.
    c.create(milk, "work", record);
    EXPECT_TRUE(c.isCreating());
    EXPECT_FALSE(c.canCreate("work"));
    c.create(milk, "home", record);
    EXPECT_EQ(answers, (std::vector<std::optional<ReminderError>>{ReminderError::listUnavailable,
                                                                  ReminderError::readOnly, ReminderError::busy}));
    const int fetches = f.store->fetchCalls;
    // The answer goes to the waiting caller, ends the creating state and starts one read, which is
    // how the new item gets into the card.
    f.store->answerCreation(item("new", "work", "Milk"));
    EXPECT_FALSE(c.isCreating());
    EXPECT_EQ(answers.back(), std::nullopt);
    EXPECT_EQ(f.store->fetchCalls, fetches + 1) << "a refresh follows";
}

TEST(RemindersController, SwitchingOffMidFlight) {
    ControllerRig f;
    f.store->access = Auth::notDetermined;
    f.controller->setEnabled(true);
    f.controller->connect();
    f.store->access = Auth::authorized;
    f.store->answerAccess(Auth::authorized);
    f.store->answerFetch(controllerSnapshot());
    RemindersController& c = *f.controller;
    c.refresh();
    c.complete(f.openItem("w1"));
    // The outer optional tells a callback that never ran from one that ran with a failure.
    std::optional<ReminderResult<ReminderItem>> created;
    c.create(ReminderDraft::make("Milk", "", std::nullopt), "work",
             [&created](ReminderResult<ReminderItem> r) { created = r; });

    // A read, a completion and a creation are all waiting at this point. Switching off ends the
    // loading state and empties the lists at once, but only asks the store to cancel the two
    // writes, since either may already be under way.
    c.setEnabled(false);
    EXPECT_FALSE(c.isLoading());
    EXPECT_TRUE(f.store->completions.front().cancellation.isCancelled());
    EXPECT_EQ(c.pendingCompletionID(), "w1") << "until the store answers";
    EXPECT_TRUE(c.collection().lists().empty());
    EXPECT_TRUE(f.store->creations.front().cancellation.isCancelled());
    EXPECT_TRUE(c.isCreating()) << "until the store answers";

    const int fetches = f.store->fetchCalls;
    // The late answers arrive while the controller is off. The snapshot must not fill the lists,
    // the completion must not be celebrated, and neither write may start a new read; they just end
    // the two pending states.
    f.store->answerFetch(controllerSnapshot());
    f.store->answerCompletion();
    f.store->answerCreation(ReminderError::cancelled);
    EXPECT_TRUE(c.collection().lists().empty());
    EXPECT_TRUE(f.completedItems.empty());
    EXPECT_EQ(c.pendingCompletionID(), std::nullopt);
    EXPECT_FALSE(c.isCreating());
    ASSERT_TRUE(created);
    EXPECT_FALSE(created->ok()) << "the caller still hears the store";
    EXPECT_EQ(f.store->fetchCalls, fetches) << "no refresh while off";
}

TEST(RemindersController, FocusPreview) {
    ControllerRig f;
    RemindersController& c = f.loaded();
    c.scroll(60);
    // Taken after the scroll, so that restoring it can be told apart from opening the list at its
    // soonest end.
    const ReminderViewport before = c.viewport();
    f.remembered.clear();
    const int interactions = f.interactions;

    // An unknown id starts no preview, so there is nothing to restore afterwards.
    c.beginFocusPreview("missing");
    EXPECT_FALSE(c.isPreviewing());
    c.beginFocusPreview("h2");  // Laundry is undated: first row of Home
    EXPECT_EQ(c.collection().selectedID(), "home");
    EXPECT_EQ(c.viewport().offset, 0);
    // A preview shows another list without being the user's choice, so it is neither reported for
    // storing nor counted as an interaction.
    EXPECT_TRUE(f.remembered.empty());
    EXPECT_EQ(f.interactions, interactions);

    // False gives up the preview and puts back both the list and the exact viewport from before
    // it.
    c.endFocusPreview(false);
    EXPECT_EQ(c.collection().selectedID(), "work");
    EXPECT_EQ(c.viewport(), before);
    c.endFocusPreview(false);
    EXPECT_EQ(c.collection().selectedID(), "work") << "a second end does nothing";

    c.beginFocusPreview("w0");  // the farthest due: the first row of Work
    EXPECT_EQ(c.viewport().offset, 0);
    // Begun while the preview of w0 is still running, so one preview can take over from another
    // without an end in between. w11 is the last row and cannot reach the top, so the offset stops
    // at the maximum.
    c.beginFocusPreview("w11");  // the soonest: as high as the clamp allows
    EXPECT_EQ(c.viewport().offset, c.viewport().maximumOffset());
    c.endFocusPreview(false);

    c.beginFocusPreview("h1");
    // True keeps the previewed list, and only now is it reported, as if the user had chosen it.
    c.endFocusPreview(true);
    EXPECT_EQ(c.collection().selectedID(), "home");
    EXPECT_EQ(f.remembered, (std::vector<std::optional<std::string>>{"home"}));

    ReminderSnapshot done = controllerSnapshot();
    // Index 0 is w0, the item that could be previewed above; being completed is the one thing that
    // has changed about it.
    done.items[0].isCompleted = true;
    c.refresh();
    f.store->answerFetch(done);
    c.beginFocusPreview("w0");
    EXPECT_FALSE(c.isPreviewing()) << "a completed reminder is not previewed";
}

TEST(RemindersController, ViewportHeight) {
    ControllerRig f;
    RemindersController& c = f.loaded();
    int changes = 0;
    // Connected after loading, so the signals of the load itself are not counted.
    QObject::connect(&c, &RemindersController::changed, [&changes] { ++changes; });
    c.setViewportHeight(78);
    // Not a number is ignored without a signal. Letting it in would spoil later arithmetic, since
    // comparisons with it are false and so a simple clamp may not catch it.
    c.setViewportHeight(std::nan(""));
    EXPECT_EQ(changes, 0);
    // Zero is raised to 1, so the viewport keeps a positive height.
    c.setViewportHeight(0);
    EXPECT_EQ(c.viewport().height, 1);
}
