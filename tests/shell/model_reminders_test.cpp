// The model's Reminders wiring: refresh triggers, the list actions and the
// card's scrolls through the feature adapter.
#include <gtest/gtest.h>

#include "fake_reminders_store.h"
#include "model_fakes.h"
#include "shell/reminders_feature.h"

using namespace perchlight;
using namespace perchlight::testing;
using App = CornerApp;

namespace {

// Counts entries equal to the whole string, so a logged call whose text carries arguments would
// not add to the number.
int refreshes(const CallLog& log) {
    return static_cast<int>(std::count(log.calls.begin(), log.calls.end(), "reminders.refresh"));
}

// The snapshot ends with the id "work" while the fixture stores "home" as the selected list, so a
// test that finds home selected knows the stored id decided it. Passing false makes home read-only
// and changes nothing else.
ReminderSnapshot twoLists(bool homeWritable = true) {
    return {{ReminderList::make("work", "Work", ReminderColor::fallback(), true),
             ReminderList::make("home", "Home", ReminderColor::fallback(), homeWritable)},
            {ReminderItem::make("w1", "work", "File taxes", std::nullopt, false, std::nullopt, std::nullopt)},
            std::string("work")};
}

// A model whose Reminders feature is the real controller over a fake store.
struct RealRemindersFixture {
    ModelFixture fixture;
    std::shared_ptr<FakeRemindersStore> store = std::make_shared<FakeRemindersStore>();
    // Borrowed: the feature returned by the factory owns the controller. The pointer is null until
    // the factory lambda has run, so tests call build() before using it.
    RemindersController* controller = nullptr;

    AppModel& build() {
        fixture.storeApps({App::media, App::reminders}, App::reminders);
        // Written before the model is built, because the factory lambda reads this key when it
        // makes the controller.
        fixture.store.setValue("reminders.selectedList", "home");
        fixture.factory.makeRealReminders = [this](std::function<void(std::optional<std::string>)> keep) {
            auto made = std::make_unique<RemindersController>(store, storedSelectedReminderList(fixture.store));
            made->onSelectedListChange = [keep](const std::optional<std::string>& id) { keep(id); };
            // Taken before the move on the next line, which leaves made empty.
            controller = made.get();
            return std::make_unique<RemindersControllerFeature>(std::move(made));
        };
        AppModel& model = fixture.build();
        store->answerFetch(twoLists());
        return model;
    }
};

}  // namespace

// Each change restarts the delay. Three changes 0.2 s apart bring the clock to 0.6 s without a
// refresh; 0.06 s more puts the last change 0.26 s back and the single refresh has run, so the
// delay lies between 0.2 and 0.26 s.
TEST(ModelReminders, StoreChangesWithinTheDelayGiveOneRefresh) {
    // Either store watching the shared calendar folder may announce a change.
    for (const bool fromCalendar : {false, true}) {
        SCOPED_TRACE(fromCalendar ? "calendar store" : "reminders store");
        ModelFixture fixture;
        AppModel& model = fixture.build();
        for (int i = 0; i < 3; ++i) {
            if (fromCalendar) emit fixture.factory.calendar->storeChanged();
            else emit fixture.factory.reminders->storeChanged();
            fixture.scheduler->advance(0.2);
        }
        EXPECT_EQ(refreshes(fixture.log), 0) << "still changing";
        fixture.scheduler->advance(0.06);
        EXPECT_EQ(refreshes(fixture.log), 1);
        EXPECT_TRUE(fixture.log.contains("calendar.refresh"));
        fixture.scheduler->advance(5);
        EXPECT_EQ(refreshes(fixture.log), 1);
        (void)model;
    }
}

TEST(ModelReminders, DayAndZoneChangesRefresh) {
    ModelFixture fixture;
    AppModel& model = fixture.build();
    model.clockDidChange();
    deliverQueued();
    EXPECT_EQ(refreshes(fixture.log), 1);
    EXPECT_TRUE(fixture.log.contains("calendar.refresh"));
}

TEST(ModelReminders, StoredListAndItsChanges) {
    RealRemindersFixture f;
    f.build();
    EXPECT_EQ(f.controller->collection().selectedID(), "home") << "the stored list";
    // With two lists, one step from home lands on work, and onSelectedListChange passes the new id
    // on to be stored.
    f.controller->browse(1);
    EXPECT_EQ(f.fixture.store.stringValue("reminders.selectedList"), "work");
}

TEST(ModelReminders, OpenSelectedList) {
    RealRemindersFixture f;
    AppModel& model = f.build();
    model.openSelectedReminderList();
    EXPECT_TRUE(f.fixture.log.contains("reminderListOpener.open(home of 2)"));
}

TEST(ModelReminders, NewReminderOnlyWhereOneCanBeAdded) {
    RealRemindersFixture f;
    AppModel& model = f.build();
    std::vector<std::string> shown;
    model.showNewReminder = [&shown](const ReminderList& list) { shown.push_back(list.id); };
    model.newReminderInSelectedList();
    EXPECT_EQ(shown, std::vector<std::string>{"home"});

    // The new fetch is answered with home read-only. Work stays writable, so if the selection had
    // moved there the count below would have grown to 2.
    f.controller->refresh();
    f.store->answerFetch(twoLists(false));
    model.newReminderInSelectedList();
    EXPECT_EQ(shown.size(), 1u) << "read-only list";
}

TEST(ModelReminders, CardScrollsReachTheController) {
    RealRemindersFixture f;
    AppModel& model = f.build();
    // The scroll interface is reached by a cast from the feature pointer, which gives null if the
    // adapter does not implement it; the assertion stops the test before such a pointer is used.
    CardScrollTarget* target = dynamic_cast<CardScrollTarget*>(model.reminders());
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->gestureItemKey(), "home");
    EXPECT_TRUE(target->scrollsContinuously());

    target->trackpadScroll(10, 0, ScrollPhase::began, true, false, false);
    target->trackpadScroll(40, 0, ScrollPhase::changed, true, false, false);
    EXPECT_EQ(f.controller->collection().selectedID(), "work") << "a sideways gesture browses";
    target->wheel(CornerWheelAction::horizontal(-1));
    EXPECT_EQ(f.controller->collection().selectedID(), "home") << "a wheel step browses";
    target->wheel(CornerWheelAction::vertical(1));
    EXPECT_EQ(f.controller->collection().selectedID(), "work");

    f.controller->setViewportHeight(10);
    target->wheel(CornerWheelAction::scroll(5));
    EXPECT_EQ(f.controller->viewport().offset, 13) << "a wheel scroll moves the rows";
    // The 9 is taken off the offset the wheel left behind: 13 - 9 = 4.
    target->trackpadScroll(0, 9, ScrollPhase::began, true, false, false);
    EXPECT_EQ(f.controller->viewport().offset, 4) << "a vertical gesture moves the rows";
}
