/*
 * Puts a visible settings view through several refreshes with a fake store and checks that the
 * list picker and the access button stay the same widgets, with the focus untouched. A refresh
 * takes two steps: something starts a fetch, then answerFetch delivers a snapshot or an error, so
 * every answer has to follow its own request.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "fake_reminders_store.h"
#include "reminders/reminders_controller.h"
#include "reminders/reminders_settings_view.h"
#include "reminders_test_support.h"
#include "widgets_application.h"

using namespace perchlight;
using namespace reminders_test;

TEST(RemindersSettingsPlaceTest, ARefreshKeepsTheControlsAndTheFocus) {
    ensureWidgetsApplication();
    auto store = std::make_shared<FakeRemindersStore>();
    RemindersController controller(store, std::nullopt);
    RemindersSettingsView::Actions actions;
    actions.isCardEnabled = [] { return true; };
    RemindersSettingsView view(controller, actions);
    view.show();
    // A widget reports hasFocus() only inside the active window, so the window is activated before
    // the picker takes the focus.
    QApplication::setActiveWindow(&view);
    controller.setEnabled(true);
    ReminderSnapshot snapshot;
    snapshot.lists = {list("a", "Alpha"), list("b", "Beta")};
    store->answerFetch(snapshot);
    // QPointer turns null when its widget is deleted, so a rebuilt control fails the comparisons
    // below instead of leaving a dangling pointer.
    QPointer<QComboBox> picker = view.listPicker();
    QPointer<QPushButton> refresh = view.accessButton();
    ASSERT_TRUE(picker && refresh);
    picker->setFocus();
    ASSERT_TRUE(picker->hasFocus());

    // Every minute's refresh: the same lists, then a renamed one and an error.
    refresh->click();
    store->answerFetch(snapshot);
    snapshot.lists = {list("a", "Alpha"), list("b", "Beta (shared)")};
    controller.refresh();
    store->answerFetch(snapshot);
    controller.refresh();
    store->answerFetch(ReminderError::timedOut);
    // Runs the queued deleteLater() calls, so a control that had been replaced would be gone
    // before the checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(view.listPicker(), picker.data());
    EXPECT_EQ(view.accessButton(), refresh.data());
    EXPECT_TRUE(picker->hasFocus());
    EXPECT_EQ(picker->itemText(1), QStringLiteral("Beta (shared)"));
    ASSERT_TRUE(view.errorLabel());
    EXPECT_EQ(view.errorLabel()->text().toStdString(), reminderErrorDescription(ReminderError::timedOut));
}
