#include <gtest/gtest.h>

#include <QLineEdit>

#include "calendarstore/calendar_store_choice.h"
#include "fake_reminders_store.h"
#include "model_fakes.h"
#include "settings/calendar_folder_row.h"
#include "settings/settings_kit.h"
#include "settingswindow/settings_view.h"
#include "shell/reminders_feature.h"

using namespace perchlight;
using namespace perchlight::testing;

TEST(RemindersPage, ShowsTheSharedFolderRowAndKeepsTheListCommand) {
    ModelFixture fixture;
    fixture.store.setValue("calendarFolder", "/srv/calendars");
    fixture.store.setValue("reminders.openListsWith", "todo-viewer {folder}");
    auto store = std::make_shared<FakeRemindersStore>();
    fixture.factory.makeRealReminders = [store](std::function<void(std::optional<std::string>)>) {
        return std::make_unique<RemindersControllerFeature>(std::make_unique<RemindersController>(store, std::nullopt));
    };
    AppModel& model = fixture.build();
    QWidget* page = featureSettingsPages().at(SettingsPageID::reminders)(model);
    ASSERT_NE(page, nullptr);
    std::unique_ptr<QWidget> owner(page);

    auto* folder = page->findChild<CalendarFolderRow*>();
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->subtitle(), QStringLiteral("/srv/calendars"));

    QLineEdit* command = nullptr;
    for (auto* edit : page->findChildren<QLineEdit*>())
        if (edit->accessibleName() == QStringLiteral("Open lists with")) command = edit;
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->text(), QStringLiteral("todo-viewer {folder}"));
    command->setText(QStringLiteral("  other-viewer --list {title}  "));
    emit command->editingFinished();
    EXPECT_EQ(fixture.store.stringValue("reminders.openListsWith"), "other-viewer --list {title}");
}

// A new user's cards are off, so nothing refreshes the cards' own view of the
// desktop store: the "Calendars from" note must follow the store itself, and
// leave "Connecting" once the store has answered.
TEST(RemindersPage, TheCalendarSourceNoteFollowsTheStoreWhileTheCardIsOff) {
    ModelFixture fixture;
    auto store = std::make_shared<FakeRemindersStore>();
    store->access = ReminderAuthorization::notDetermined;
    fixture.factory.makeRealReminders = [store](std::function<void(std::optional<std::string>)>) {
        return std::make_unique<RemindersControllerFeature>(std::make_unique<RemindersController>(store, std::nullopt));
    };
    AppModel& model = fixture.build();
    ASSERT_FALSE(model.preferences().apps().isEnabled(CornerApp::reminders));
    QWidget* page = featureSettingsPages().at(SettingsPageID::reminders)(model);
    ASSERT_NE(page, nullptr);
    std::unique_ptr<QWidget> owner(page);
    SettingsRow* source = nullptr;
    for (auto* row : page->findChildren<SettingsRow*>())
        if (row->title() == QStringLiteral("Calendars from")) source = row;
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->subtitle().toStdString(),
              calendarStoreNote(CalendarStoreKind::desktop, DesktopStoreState::connecting));

    // The store connects (with no calendars or lists at all) and says so.
    store->access = ReminderAuthorization::authorized;
    emit model.reminders()->storeChanged();
    EXPECT_EQ(source->subtitle().toStdString(),
              calendarStoreNote(CalendarStoreKind::desktop, DesktopStoreState::connected));

    // A store chosen but not there says why.
    fixture.store.setValue("calendarStore", "desktop");
    store->access = ReminderAuthorization::restricted;
    emit model.reminders()->storeChanged();
    EXPECT_EQ(source->subtitle().toStdString(),
              calendarStoreNote(CalendarStoreKind::desktop, DesktopStoreState::unavailable));
}
