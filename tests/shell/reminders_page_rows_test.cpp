#include <gtest/gtest.h>

#include <QLineEdit>

#include "fake_reminders_store.h"
#include "model_fakes.h"
#include "settings/calendar_folder_row.h"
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
