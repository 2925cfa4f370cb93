/*
 * Builds the Reminders settings page and corner card over a fake reminders store and checks their
 * words, visibility and stored settings. Each test fills the fixture's store and factory before
 * build(), since the model takes its reminders feature and calendar store status from there. Where
 * the calendar source matters, the status callbacks read local variables or table cases, so a test
 * moves the desktop store by assigning a local. The page learns of such a move through
 * storeChanged() or refresh(), while the card works out its message when asked.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>

#include "calendarstore/calendar_store_choice.h"
#include "fake_reminders_store.h"
#include "reminders/reminders_card.h"
#include "reminders/reminders_settings_view.h"
#include "model_fakes.h"
#include "settings/calendar_folder_row.h"
#include "settings/settings_kit.h"
#include "settingswindow/settings_view.h"
#include "shell/corner_card_registry.h"
#include "shell/reminders_feature.h"

using namespace perchlight;
using namespace perchlight::testing;

TEST(RemindersPage, ShowsTheSharedFolderRowAndKeepsTheListCommand) {
    ModelFixture fixture;
    fixture.store.setValue("calendarFolder", "/srv/calendars");
    fixture.store.setValue("reminders.openListsWith", "todo-viewer {folder}");
    auto store = std::make_shared<FakeRemindersStore>();
    // The lambda holds a shared pointer to the fake, so the controller and the test work on the
    // same store. The callback it is passed goes unnamed because nothing here uses it.
    fixture.factory.makeRealReminders = [store](std::function<void(std::optional<std::string>)>) {
        return std::make_unique<RemindersControllerFeature>(std::make_unique<RemindersController>(store, std::nullopt));
    };
    AppModel& model = fixture.build();
    QWidget* page = featureSettingsPages().at(SettingsPageID::reminders)(model);
    ASSERT_NE(page, nullptr);
    // Declared after the fixture, so the page is deleted first, while the model it was built from
    // still exists.
    std::unique_ptr<QWidget> owner(page);

    auto* folder = page->findChild<CalendarFolderRow*>();
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->subtitle(), QStringLiteral("/srv/calendars"));

    QLineEdit* command = nullptr;
    // The accessible name picks out the one field wanted among the page's line edits. If none
    // bears it, command stays null and the assertion below stops the test before it is
    // dereferenced.
    for (auto* edit : page->findChildren<QLineEdit*>())
        if (edit->accessibleName() == QStringLiteral("Open lists with")) command = edit;
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->text(), QStringLiteral("todo-viewer {folder}"));
    command->setText(QStringLiteral("  other-viewer --list {title}  "));
    // QLineEdit::setText() does not emit editingFinished, so the signal is sent by hand to stand
    // for the user leaving the field.
    emit command->editingFinished();
    // Outer spaces are cut before storing. The inner spaces and the {title} placeholder must
    // survive as typed, since they are part of the command.
    EXPECT_EQ(fixture.store.stringValue("reminders.openListsWith"), "other-viewer --list {title}");
}

// A new user's cards are off, so nothing refreshes the cards' own view of the
// desktop store: the "Calendars from" note follows the store itself, and the
// store in use is worked out from the store, never from the other store's
// answer (the folder's "not connected" once the desktop store is not there).
TEST(RemindersPage, TheCalendarSourceNoteFollowsTheStoreWhileTheCardIsOff) {
    ModelFixture fixture;
    auto store = std::make_shared<FakeRemindersStore>();
    store->access = ReminderAuthorization::notDetermined;
    fixture.factory.makeRealReminders = [store](std::function<void(std::optional<std::string>)>) {
        return std::make_unique<RemindersControllerFeature>(std::make_unique<RemindersController>(store, std::nullopt));
    };
    DesktopStoreState desktop = DesktopStoreState::connecting;
    auto status = std::make_shared<CalendarStoreStatus>();
    // Captured by reference, so each later assignment to the local is what the next call returns.
    status->desktopState = [&desktop] { return desktop; };
    // Works out the answer from the stored choice and the current state on every call. With
    // nothing stored, connecting gives the desktop and unavailable gives the folder; with
    // "desktop" stored, unavailable still gives the desktop.
    status->inUse = [&fixture, &desktop] {
        return calendarStoreInUse(storedCalendarStoreChoice(fixture.store), false, desktop);
    };
    fixture.factory.calendarStoreStatus = status;
    AppModel& model = fixture.build();
    // Guards the premise: with the card on, its own refreshes could update the note and hide a
    // page that ignores the signal.
    ASSERT_FALSE(model.preferences().apps().isEnabled(CornerApp::reminders));
    QWidget* page = featureSettingsPages().at(SettingsPageID::reminders)(model);
    ASSERT_NE(page, nullptr);
    std::unique_ptr<QWidget> owner(page);
    SettingsRow* source = nullptr;
    for (auto* row : page->findChildren<SettingsRow*>())
        if (row->title() == QStringLiteral("Calendars from")) source = row;
    ASSERT_NE(source, nullptr);
    auto* folder = page->findChild<CalendarFolderRow*>();
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(source->subtitle().toStdString(),
              calendarStoreNote(CalendarStoreKind::desktop, DesktopStoreState::connecting));
    // The page is not shown here, so isVisible() would be false for every row. isHidden() tells a
    // row hidden on its own account from one that merely sits in an unshown window.
    EXPECT_TRUE(folder->isHidden()) << "folder words only for the folder store";

    // The store connects (with no calendars or lists at all) and says so.
    desktop = DesktopStoreState::connected;
    // Assigning the local notifies nobody, so the signal has to follow each change for the page to
    // read the state again.
    emit model.reminders()->storeChanged();
    EXPECT_EQ(source->subtitle().toStdString(),
              calendarStoreNote(CalendarStoreKind::desktop, DesktopStoreState::connected));

    // Not there and not chosen: the folder is read, whatever the folder store answers.
    desktop = DesktopStoreState::unavailable;
    emit model.reminders()->storeChanged();
    EXPECT_EQ(source->subtitle().toStdString(),
              calendarStoreNote(CalendarStoreKind::folder, DesktopStoreState::unavailable));
    // The row was hidden under the desktop store, so this also proves that one page can bring it
    // back without being rebuilt.
    EXPECT_FALSE(folder->isHidden());

    // A store chosen but not there says why.
    fixture.store.setValue("calendarStore", "desktop");
    // The state is still unavailable from the step before. Only the stored choice differs, so it
    // alone turns the note from the folder back to the desktop.
    emit model.reminders()->storeChanged();
    EXPECT_EQ(source->subtitle().toStdString(),
              calendarStoreNote(CalendarStoreKind::desktop, DesktopStoreState::unavailable));
    // The app's own part that reads it did not load: the note names that, not the store.
    desktop = DesktopStoreState::missing;
    emit model.reminders()->storeChanged();
    // Spelled out rather than taken from calendarStoreNote(), so a change of the wording itself
    // fails here.
    EXPECT_EQ(source->subtitle().toStdString(),
              "Perchlight's desktop calendars part is missing. Reinstall Perchlight.");
}

// The desktop calendars in use without the app's part that reads them: the
// Reminders card says so in the app's words, not as access held back.
TEST(RemindersPage, TheCardNamesTheMissingDesktopCalendarsPart) {
    ModelFixture fixture;
    auto store = std::make_shared<FakeRemindersStore>();
    // Restricted access has a message of its own. Setting it together with the missing part shows
    // which of the two wins.
    store->access = ReminderAuthorization::restricted;
    fixture.factory.makeRealReminders = [store](std::function<void(std::optional<std::string>)>) {
        return std::make_unique<RemindersControllerFeature>(std::make_unique<RemindersController>(store, std::nullopt));
    };
    DesktopStoreState desktop = DesktopStoreState::missing;
    auto status = std::make_shared<CalendarStoreStatus>();
    status->inUse = [] { return CalendarStoreKind::desktop; };
    status->desktopState = [&desktop] { return desktop; };
    fixture.factory.calendarStoreStatus = status;
    AppModel& model = fixture.build();
    CornerCardContext context{model, CornerApp::reminders, [] { return false; }, nullptr};
    std::unique_ptr<QWidget> card(CornerCardRegistry::standard().make(context, nullptr));
    // The cast doubles as a check that the standard registry makes a RemindersCard for the
    // reminders app. The card stays owned by the unique_ptr above.
    auto* reminders = dynamic_cast<RemindersCard*>(card.get());
    ASSERT_NE(reminders, nullptr);
    // The line breaks belong to the expected text: the card wraps this message into four short
    // lines.
    EXPECT_EQ(reminders->messageText().toStdString(),
              "Perchlight's desktop\ncalendars part is\nmissing. Reinstall\nPerchlight.");
    desktop = DesktopStoreState::unavailable;
    // No signal is sent after the change, so messageText() must ask for the state on each call.
    // Once the part is no longer missing, the access message shows through.
    EXPECT_EQ(reminders->messageText().toStdString(), "Access is restricted\non this computer.");
}

// The page's words follow the store in use: the desktop's calendars with
// their task app, or the calendar folder; opening goes where the words say.
TEST(RemindersPage, TextsAndTheOpenButtonFollowTheStoreInUse) {
    struct Case {
        CalendarStoreKind kind;
        std::string connected;
        std::string open;
        bool folderShown;
    };
    // The braced list lives as long as the loop, so callbacks that capture c by reference stay
    // valid through each pass.
    for (const Case& c :
         {Case{CalendarStoreKind::desktop, "Connected to your desktop calendars", "Open Endeavour", false},
          Case{CalendarStoreKind::folder, "Connected to your calendar folder", "Open Calendar Folder", true}}) {
        // A new fixture for each case keeps the store, the model and the click count from carrying
        // over.
        ModelFixture fixture;
        // Set in both cases, so in the desktop case the folder row is hidden because of the store
        // in use and not for want of a folder.
        fixture.store.setValue("calendarFolder", "/srv/calendars");
        auto store = std::make_shared<FakeRemindersStore>();
        fixture.factory.makeRealReminders = [store](std::function<void(std::optional<std::string>)>) {
            return std::make_unique<RemindersControllerFeature>(
                std::make_unique<RemindersController>(store, std::nullopt));
        };
        int taskAppOpened = 0;
        auto status = std::make_shared<CalendarStoreStatus>();
        status->inUse = [&c] { return c.kind; };
        status->desktopState = [] { return DesktopStoreState::connected; };
        status->taskAppName = [] { return std::string("Endeavour"); };
        status->openTaskApp = [&taskAppOpened] { ++taskAppOpened; };
        fixture.factory.calendarStoreStatus = status;
        AppModel& model = fixture.build();
        // Order matters here: turning the app on starts the feature, the posted events let its
        // queued work run, and only then is there a fetch for the fake to answer. The empty
        // snapshot shows that having no lists still counts as connected.
        model.setApp(CornerApp::reminders, true);
        QCoreApplication::sendPostedEvents();
        store->answerFetch(ReminderSnapshot{});
        QWidget* page = featureSettingsPages().at(SettingsPageID::reminders)(model);
        ASSERT_NE(page, nullptr);
        std::unique_ptr<QWidget> owner(page);
        auto* view = qobject_cast<RemindersSettingsView*>(page);
        ASSERT_NE(view, nullptr);
        view->refresh();
        EXPECT_EQ(view->accessLabel()->text().toStdString(), c.connected);
        EXPECT_EQ(view->openFolderButton()->text().toStdString(), c.open);
        EXPECT_TRUE(view->openFolderButton()->isEnabled());
        EXPECT_EQ(!page->findChild<CalendarFolderRow*>()->isHidden(), c.folderShown);
        const QStringList texts = view->texts();
        EXPECT_FALSE(texts.contains("Choose a calendar folder to open it."));
        // The desktop page must not mention folders anywhere, so each text is searched without
        // regard to case, which also catches "Folder" inside a button or title.
        if (c.kind == CalendarStoreKind::desktop) {
            for (const QString& text : texts)
                EXPECT_FALSE(text.contains("folder", Qt::CaseInsensitive)) << text.toStdString();
        }
        view->openFolderButton()->click();
        // The counter proves both directions: one click opens the task app once for the desktop
        // store and leaves it alone for the folder store.
        EXPECT_EQ(taskAppOpened, c.kind == CalendarStoreKind::desktop ? 1 : 0);
    }
}
