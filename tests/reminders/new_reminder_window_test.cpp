/*
 * Drives the window for a new reminder from typing and key presses through its model and the
 * controller to a fake store. A save stays pending in the store's list of creations until the test
 * answers it, so the tests can look at the window before, during and after a save. They cover
 * which drafts can be saved, what is locked meanwhile, how failures are shown, when a retry keeps
 * its ID, and how the date and time choices form one due value. The fixture has to answer the
 * first fetch before it builds the window, which needs a loaded list.
 */
#include "reminders/new_reminder_window.h"

#include <gtest/gtest.h>

#include "clipped_text.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>

#include "calendardata/day_calendar.h"
#include "fake_reminders_store.h"
#include "reminders/new_reminder_model.h"
#include "reminders/reminders_controller.h"
#include "reminders_test_support.h"
#include "widgets_application.h"

using namespace perchlight;
using namespace reminders_test;

namespace {

// Given to the model directly where exact due values are checked, so that those results do not
// depend on the machine's zone.
const std::string kZone = "Europe/Berlin";
// Wednesday 16 December 2026, 13:05:30 in Berlin.
const Date kNow = Date::fromUnix(1797422730);

// Home takes reminders; Shelf, made with false, does not. The title is a parameter so that a
// second fetch can rename Home under the same ID.
ReminderSnapshot lists(const std::string& homeTitle = "Home") {
    ReminderSnapshot snapshot;
    snapshot.lists = {list("home", homeTitle), list("shelf", "Shelf", false)};
    return snapshot;
}

class WindowRig : public ::testing::Test {
protected:
    // The order matters: widgets need the application first, and list("home") is dereferenced, so
    // the controller must be enabled and the fetch answered before the window is made.
    void SetUp() override {
        ensureWidgetsApplication();
        controller = std::make_unique<RemindersController>(store, std::string("home"));
        controller->setEnabled(true);
        store->answerFetch(lists());
        window = std::make_unique<NewReminderWindow>(*controller->collection().list("home"), *controller, kNow);
        window->present();
    }

    NewReminderModel& model() { return window->model(); }

    // Members are destroyed in reverse order, so the window goes before the controller it was
    // built on, and the controller before this reference to the store.
    std::shared_ptr<FakeRemindersStore> store = std::make_shared<FakeRemindersStore>();
    std::unique_ptr<RemindersController> controller;
    std::unique_ptr<NewReminderWindow> window;
};

}  // namespace

TEST_F(WindowRig, OpensFocusedOnTheTitleWithTheListLine) {
    EXPECT_EQ(window->windowTitle(), "Perchlight \u00B7 New Reminder");
    EXPECT_EQ(window->size(), QSize(420, 370));
    EXPECT_EQ(window->listLine()->text(), "In Home");
    EXPECT_EQ(window->listLine()->textFormat(), Qt::PlainText);
    EXPECT_EQ(model().dueDate(), kNow);  // the first due offered is now
    EXPECT_FALSE(window->datePicker()->isVisible());
    EXPECT_TRUE(test_support::textIsWhole(*window));
    // A list renamed in the store renames the line.
    controller->refresh();
    // The open window is not touched here; the new title has to reach it through the controller's
    // updated collection.
    store->answerFetch(lists("Household"));
    EXPECT_EQ(window->listLine()->text(), "In Household");
}

TEST_F(WindowRig, ABlankTitleCannotBeSaved) {
    QTest::keyClicks(window->titleField(), "  ");
    // Sets the model directly to bring in a newline and a tab, so the blank check is tested on
    // more than spaces.
    model().setTitle(" \n\t ");
    EXPECT_FALSE(model().canSave());
    EXPECT_FALSE(window->addButton()->isEnabled());
    // Return is a second way to save besides the button, so it must be refused as well.
    QTest::keyClick(window.get(), Qt::Key_Return);
    EXPECT_TRUE(store->creations.empty());
}

TEST_F(WindowRig, SavesTheTrimmedDraftAndCannotCloseWhileSaving) {
    QTest::keyClicks(window->titleField(), "  Buy milk  ");
    model().setNotes(" two litres \n");
    EXPECT_TRUE(window->addButton()->isEnabled());
    QTest::keyClick(window->titleField(), Qt::Key_Return);
    ASSERT_EQ(store->creations.size(), 1u);
    EXPECT_EQ(store->creations.front().draft.title, "Buy milk");
    EXPECT_EQ(store->creations.front().draft.notes, "two litres");
    EXPECT_EQ(store->creations.front().listID, "home");
    // Neither due box was ticked, so the draft carries no due, although the model already holds a
    // date to offer.
    EXPECT_FALSE(store->creations.front().draft.due);

    EXPECT_FALSE(window->titleField()->isEnabled());
    EXPECT_FALSE(window->cancelButton()->isEnabled());
    EXPECT_FALSE(window->close());  // refused during the save
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_TRUE(window->isVisible());
    // The first save is still unanswered, so a second Return must not send the same draft again.
    QTest::keyClick(window.get(), Qt::Key_Return);
    EXPECT_EQ(store->creations.size(), 1u);

    // The store's answer ends the save, and only then does the window go away by itself.
    store->answerCreation(item("n1", "home", "Buy milk"));
    EXPECT_FALSE(window->isVisible());
}

TEST_F(WindowRig, AFailedSaveKeepsTheDraftAndShowsTheSentence) {
    model().setTitle("Call Ann");
    model().save();
    store->answerCreation(ReminderError::readOnly);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->titleField()->text(), "Call Ann");
    ASSERT_TRUE(window->noticeLine()->isVisible());
    EXPECT_EQ(window->noticeLine()->text().toStdString(), reminderErrorDescription(ReminderError::readOnly));

    model().save();
    EXPECT_FALSE(window->noticeLine()->isVisible());  // cleared when the next save starts
    // The store's own wording is not shown: an unclassified failure appears as the general
    // sentence for a failed creation.
    store->answerCreation(ReminderFailure::other("disk on fire"));
    EXPECT_EQ(window->noticeLine()->text().toStdString(), reminderErrorDescription(ReminderError::createFailed));
}

// A save whose answer was lost may have added the reminder all the same: a
// try of the same draft again names it by the same UID, so the store finds
// it instead of adding it twice.
TEST_F(WindowRig, ADraftTriedAgainKeepsItsReminderIDUntilItChanges) {
    model().setTitle("Call Ann");
    model().save();
    ASSERT_EQ(store->creations.size(), 1u);
    const std::string first = store->creations.front().draft.id;
    EXPECT_FALSE(first.empty());
    store->answerCreation(ReminderError::createFailed);

    model().save();
    // A count of one after the earlier answer means the answered creation has left the list, so
    // front() is the new attempt.
    ASSERT_EQ(store->creations.size(), 1u);
    EXPECT_EQ(store->creations.front().draft.id, first);
    store->answerCreation(ReminderError::createFailed);

    // Changing the title makes it a different draft, so keeping the old ID could make the store
    // take it for the reminder that may already exist.
    model().setTitle("Call Ann back");
    model().save();
    ASSERT_EQ(store->creations.size(), 1u);
    EXPECT_NE(store->creations.front().draft.id, first) << "another draft is another reminder";
}

TEST_F(WindowRig, AListThatTakesNoRemindersSaysSoAndKeepsTheDraft) {
    // A second window on the same controller, never presented, so its notice is checked by text
    // and not by visibility.
    NewReminderWindow shelf(*controller->collection().list("shelf"), *controller, kNow);
    shelf.model().setTitle("Read");
    EXPECT_FALSE(shelf.addButton()->isEnabled());
    EXPECT_EQ(shelf.noticeLine()->text(), NewReminderModel::unavailableText);
    EXPECT_EQ(shelf.titleField()->text(), "Read");
}

TEST_F(WindowRig, DueDateAndTimeCombine) {
    struct Case {
        bool date;
        bool time;
        bool hasDue;
        bool allDay;
    };
    // A time without a date gives no due at all, a date alone gives an all-day due, and both
    // together give a due at that time.
    const Case cases[] = {{false, false, false, false},
                          {false, true, false, false},
                          {true, false, true, true},
                          {true, true, true, false}};
    const DayCalendar berlin = DayCalendar::inZone(kZone);
    for (const Case& c : cases) {
        NewReminderModel draft(*controller->collection().list("home"), *controller, kNow, kZone);
        draft.setTitle("Pay rent");
        draft.setHasDueDate(c.date);
        draft.setHasDueTime(c.time);
        draft.save();
        ASSERT_EQ(store->creations.size(), 1u);
        const auto due = store->creations.front().draft.due;
        store->answerCreation(item("n", "home", "Pay rent"));
        // Starts the next round with an empty list, so the size check and front() concern that
        // round's draft alone.
        store->creations.clear();
        ASSERT_EQ(due.has_value(), c.hasDue) << c.date << c.time;
        if (!due) continue;
        EXPECT_EQ(due->isAllDay, c.allDay);
        if (c.allDay) {
            // An all-day due is stored as midnight in the model's zone, here the start of 16
            // December in Berlin.
            EXPECT_EQ(due->date, berlin.startOfDay(kNow));
        } else {
            EXPECT_EQ(due->date, kNow.adding(-30));  // 13:05, without its seconds
        }
    }
}

TEST_F(WindowRig, DateAndTimePickersEditOneValue) {
    window->dueDateBox()->setChecked(true);
    window->dueTimeBox()->setChecked(true);
    EXPECT_TRUE(window->datePicker()->isVisible());
    EXPECT_TRUE(window->timePicker()->isVisible());
    const QTime time = window->timePicker()->time();
    window->datePicker()->setDate(window->datePicker()->date().addDays(3));
    // The time is set after the date was moved three days on, so the checks below fail if either
    // picker overwrites the other's part.
    window->timePicker()->setTime(QTime(9, 15));
    // Reads the due back in the machine's local zone, and the expected date is derived from kNow
    // in the same way, so the test names no fixed zone.
    const QDateTime due = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(model().dueDate().unixSeconds()));
    EXPECT_EQ(due.time(), QTime(9, 15));
    EXPECT_EQ(due.date(), QDateTime::fromSecsSinceEpoch(static_cast<qint64>(kNow.unixSeconds())).date().addDays(3));
    // Shows that the picker did not start at 9:15, so the edit really changed the time.
    EXPECT_NE(time, QTime(9, 15));
}
