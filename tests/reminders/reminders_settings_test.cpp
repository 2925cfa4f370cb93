/*
 * Checks the reminders settings page in two layers: the plain functions that choose its texts and
 * buttons, then the view itself on top of a controller and a fake store. In the view tests a
 * change passes from the store's answer through the controller to the widgets, and clicks come
 * back through callbacks that count them. The callbacks read the fixture's fields when called, so
 * a test can alter those fields after the view exists. The view then needs a refresh or a
 * controller change to show the new state.
 */
#include "reminders/reminders_settings_view.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

#include "fake_reminders_store.h"
#include "reminders/reminders_controller.h"
#include "reminders/reminders_settings_texts.h"
#include "reminders_test_support.h"
#include "widgets_application.h"

using namespace perchlight;
using namespace reminders_test;
using Auth = ReminderAuthorization;

// Runs both functions over one table, since the label depends on the card switch and the access
// alone, while the button also depends on whether a connection or a fetch is under way.
TEST(RemindersSettingsTexts, LabelAndButtonFollowTheCardAndAccess) {
    struct Case {
        bool enabled;
        Auth access;
        bool connecting;
        bool loading;
        RemindersAccessLabel label;
        RemindersAccessButton button;
    };
    using A = RemindersAccessAction;
    // A disabled card expects an empty button whatever the access, yet its symbol still follows
    // the access: authorized keeps the checkmark. Connecting changes the button's text and turns
    // its third value to false, while loading keeps "Refresh" and turns only that value. Denied
    // and restricted differ in the label but share the same button.
    const Case cases[] = {
        {false, Auth::authorized, false, false, {"checkmark.circle.fill", "Reminders disabled"}, {}},
        {false, Auth::denied, false, false, {"checklist", "Reminders disabled"}, {}},
        {true,
         Auth::notDetermined,
         false,
         false,
         {"checklist", "Connect your calendar folder"},
         {A::connect, "Connect Reminders", true, true}},
        {true,
         Auth::notDetermined,
         true,
         false,
         {"checklist", "Connect your calendar folder"},
         {A::connect, "Connecting\u2026", false, true}},
        {true,
         Auth::authorized,
         false,
         false,
         {"checkmark.circle.fill", "Connected to your calendar folder"},
         {A::refresh, "Refresh", true, false}},
        {true,
         Auth::authorized,
         false,
         true,
         {"checkmark.circle.fill", "Connected to your calendar folder"},
         {A::refresh, "Refresh", false, false}},
        {true,
         Auth::denied,
         false,
         false,
         {"checklist", "Reminders access is turned off"},
         {A::chooseFolder, "Choose Folder\u2026", true, true}},
        {true,
         Auth::restricted,
         false,
         false,
         {"checklist", "Reminders access is restricted"},
         {A::chooseFolder, "Choose Folder\u2026", true, true}},
    };
    for (const Case& c : cases) {
        // The label's text is printed on failure because it is the quickest way to tell which row
        // of the table broke.
        EXPECT_EQ(remindersAccessLabel(c.enabled, c.access), c.label) << c.label.text;
        EXPECT_EQ(remindersAccessButton(c.enabled, c.access, c.connecting, c.loading), c.button) << c.label.text;
    }
}

TEST(RemindersSettingsTexts, TheDesktopStoreIsNamedWithoutFolderWords) {
    // The flag marks the desktop store and the string names its app; the default place used
    // further down is the calendar folder.
    const RemindersStorePlace desktop{true, "Endeavour"};
    EXPECT_EQ(remindersAccessLabel(true, Auth::authorized, desktop).text, "Connected to your desktop calendars");
    EXPECT_EQ(remindersAccessLabel(true, Auth::notDetermined, desktop).text, "Connect your desktop calendars");
    // The access texts themselves stay.
    EXPECT_EQ(remindersAccessLabel(true, Auth::restricted, desktop).text, "Reminders access is restricted");
    // Not there: no folder to choose.
    EXPECT_EQ(remindersAccessButton(true, Auth::restricted, false, false, desktop), RemindersAccessButton{});
    EXPECT_EQ(remindersOpenAppTitle(desktop), "Open Endeavour");
    // An empty app name falls back to "Tasks", so the title never ends in a bare "Open".
    EXPECT_EQ(remindersOpenAppTitle({true, ""}), "Open Tasks");
    EXPECT_EQ(remindersOpenAppTitle({}), "Open Calendar Folder");
    // Covers the named and the unnamed desktop store, because the fallback title must keep clear
    // of the word as well. Both spellings are searched since find() is case-sensitive.
    for (const RemindersStorePlace& place : {desktop, RemindersStorePlace{true, ""}}) {
        for (const std::string& text : {remindersPageFooter(place), remindersOpenAppTitle(place),
                                        remindersAccessLabel(true, Auth::authorized, place).text,
                                        remindersAccessLabel(true, Auth::notDetermined, place).text}) {
            EXPECT_EQ(text.find("folder"), std::string::npos) << text;
            EXPECT_EQ(text.find("Folder"), std::string::npos) << text;
        }
    }
    // The counterpart of the loop above: the default place does speak of a folder, so the footer
    // really depends on the place.
    EXPECT_NE(remindersPageFooter({}).find("folder"), std::string::npos);
}

namespace {

// Gives each test its own store, controller and view, as googletest builds a new fixture object
// for every test; the counters therefore start at zero each time.
class SettingsRig : public ::testing::Test {
protected:
    void SetUp() override {
        // Qt needs a QApplication before the first widget is made, so this comes before the view.
        ensureWidgetsApplication();
        controller = std::make_unique<RemindersController>(store, std::nullopt);
        RemindersSettingsView::Actions actions;
        // Captures this and not the value, so a later change of enabled is seen the next time the
        // view asks.
        actions.isCardEnabled = [this] { return enabled; };
        actions.chooseFolder = [this] { ++chosen; };
        actions.openFolder = [this] { ++opened; };
        actions.storePlace = [this] { return place; };
        view = std::make_unique<RemindersSettingsView>(*controller, actions);
    }
    // Carries out deletions queued with deleteLater(), which otherwise wait for an event loop that
    // these tests do not run. Call it before reading the page's texts when widgets may just have
    // been replaced.
    void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    std::shared_ptr<FakeRemindersStore> store = std::make_shared<FakeRemindersStore>();
    // The view is built on a reference to the controller, so it is declared after it: members are
    // destroyed in reverse order and the view goes first.
    std::unique_ptr<RemindersController> controller;
    std::unique_ptr<RemindersSettingsView> view;
    bool enabled = true;
    RemindersStorePlace place;
    int chosen = 0;
    int opened = 0;
};

}  // namespace

TEST_F(SettingsRig, ConnectedPageShowsRefreshTheErrorAndTheListPicker) {
    // Enabling starts the fetch that answerFetch completes below; the page shows lists only after
    // that answer.
    controller->setEnabled(true);
    ReminderSnapshot snapshot;
    snapshot.lists = {list("a", "Alpha"), list("b", "Beta <b>")};
    store->answerFetch(snapshot);
    EXPECT_EQ(view->accessLabel()->text(), "Connected to your calendar folder");
    ASSERT_TRUE(view->accessButton());
    EXPECT_EQ(view->accessButton()->text(), "Refresh");
    ASSERT_TRUE(view->listPicker());
    EXPECT_EQ(view->listPicker()->count(), 2);
    // Nothing has been picked yet, so the first list of the snapshot is current.
    EXPECT_EQ(view->listPicker()->currentText(), "Alpha");
    // QComboBox emits activated for a user's choice, so this acts as picking the second entry:
    // index 1 has to become the ID "b" in the controller.
    emit view->listPicker()->activated(1);
    EXPECT_EQ(controller->collection().selectedID(), "b");

    view->accessButton()->click();  // refresh
    store->answerFetch(ReminderError::timedOut);
    ASSERT_TRUE(view->errorLabel());
    EXPECT_EQ(view->errorLabel()->text().toStdString(), reminderErrorDescription(ReminderError::timedOut));
    EXPECT_EQ(view->accessButton()->text(), "Refresh");  // both shown
    // The open button stays usable while the error is showing, and one click gives exactly one
    // callback.
    view->openFolderButton()->click();
    EXPECT_EQ(opened, 1);
}

// The note follows the latest answer: it comes with a snapshot that names a silent list and goes
// with the next one that names none.
TEST_F(SettingsRig, AListThatDidNotAnswerRaisesTheUnavailableNoteUntilItAnswers) {
    const QString note =
        QStringLiteral("Some lists are unavailable. Their reminders will be updated when they return.");
    controller->setEnabled(true);
    ReminderSnapshot snapshot;
    snapshot.lists = {list("a", "Alpha"), list("b", "Beta")};
    // "b" stays in lists and is also named here, which is how a snapshot says that a list is known
    // but did not answer.
    snapshot.unavailableListIDs = {"b"};
    store->answerFetch(snapshot);
    EXPECT_TRUE(view->texts().contains(note));
    ASSERT_TRUE(view->listPicker());
    EXPECT_EQ(view->listPicker()->count(), 2) << "still offered";
    EXPECT_FALSE(view->errorLabel()) << "the shown list answered";

    // Only the unavailable IDs change between the two answers, so the note's disappearance can
    // come from nothing else.
    snapshot.unavailableListIDs.clear();
    controller->refresh();
    store->answerFetch(snapshot);
    EXPECT_FALSE(view->texts().contains(note));
}

TEST_F(SettingsRig, DisabledOrRefusedPagesOfferOnlyWhatHelps) {
    enabled = false;
    // Changing the field sends no signal, so the view has to be told to read it again.
    view->refresh();
    EXPECT_EQ(view->accessLabel()->text(), "Reminders disabled");
    EXPECT_FALSE(view->accessButton());
    EXPECT_FALSE(view->listPicker());
    // The open button does not depend on the card being enabled, unlike the access button and the
    // picker.
    EXPECT_TRUE(view->openFolderButton());
    settle();
    EXPECT_TRUE(view->texts().contains("Two-finger gestures"));

    enabled = true;
    // Access is set before the controller is enabled, so the refusal is already in place when the
    // controller first looks; no fetch is answered in this part.
    store->access = Auth::denied;
    controller->setEnabled(true);
    EXPECT_EQ(view->accessLabel()->text(), "Reminders access is turned off");
    // With access denied, the same button that connects or refreshes elsewhere leads to the folder
    // chooser, so chosen goes from 0 to 1.
    view->accessButton()->click();
    EXPECT_EQ(chosen, 1);
    EXPECT_FALSE(view->listPicker());
}

// Moves one view from the folder to the desktop store and checks that the open button changes its
// words but stays enabled, even before anything is connected.
TEST_F(SettingsRig, TheOpenButtonFollowsTheStoreAndIsNeverOff) {
    view->refresh();
    settle();
    ASSERT_TRUE(view->openFolderButton());
    EXPECT_EQ(view->openFolderButton()->text(), "Open Calendar Folder");
    EXPECT_TRUE(view->openFolderButton()->isEnabled());
    EXPECT_FALSE(view->texts().contains("Choose a calendar folder to open it."));

    // The view asks for the place again while it handles the controller's change, so no new view
    // is needed.
    place = {true, "Tasks & Notes"};
    controller->setEnabled(true);
    // An empty snapshot is still a successful answer: the page counts as connected without a
    // single list.
    store->answerFetch(ReminderSnapshot{});
    settle();
    EXPECT_EQ(view->accessLabel()->text(), "Connected to your desktop calendars");
    // Qt reads a single & in a button's text as the mark of a shortcut key, so the name's & is
    // doubled to appear as one on screen.
    EXPECT_EQ(view->openFolderButton()->text(), "Open Tasks && Notes");
    EXPECT_TRUE(view->openFolderButton()->isEnabled());
    view->openFolderButton()->click();
    EXPECT_EQ(opened, 1);
    // Looks at every text the page reports, so folder wording left in any of them after the switch
    // of stores is caught.
    for (const QString& text : view->texts())
        EXPECT_FALSE(text.contains("folder", Qt::CaseInsensitive)) << text.toStdString();
}
