/*
 * Exercises the calendar settings page through its public widgets and the callbacks it is given.
 * The fixture plays the part of the application: it keeps the stored settings, counts the writes
 * and says whether the card is enabled, while a fake store supplies access and calendars. The page
 * reads settings through one callback and hands back a changed record through another, so a test
 * can compare what is shown, what is stored and what the controller uses. Folder, addresses and
 * the kind of store arrive separately, through showStoreSettings().
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "calendar/calendar_controller.h"
#include "calendar/calendar_settings_view.h"
#include "settings/calendar_folder_row.h"
#include "clock_scheduler.h"
#include "fake_calendar.h"
#include "settings/settings_kit.h"
#include "widgets_application.h"

using namespace perchlight;
using namespace perchlight::testing;

namespace {

struct PageFixture : ::testing::Test {
    // Not owned: the controller holds the store, so the pointer is good only until the next
    // build().
    FakeCalendarStore* store = nullptr;
    ClockScheduler scheduler;
    std::unique_ptr<CalendarController> controller;
    CalendarSettings stored;
    int writes = 0;
    bool cardEnabled = true;
    // Declared last, so it is destroyed before the controller and the settings it refers to.
    std::unique_ptr<CalendarSettingsView> page;

    // May be called several times in one test for a new controller and page. Of the stored
    // settings only the calendar ids are reset, so a test can set another field beforehand and
    // have it reach both.
    void build(CalendarAuthorization access, std::unique_ptr<MeetingLinkSelecting> chooser = nullptr) {
        ensureWidgetsApplication();
        // The old page refers to the old controller, so it has to go before that one is replaced.
        page.reset();
        auto fakeStore = std::make_unique<FakeCalendarStore>();
        store = fakeStore.get();
        store->access = access;
        store->contents.calendars = {{"g1", "Team", "Google", 0, 0, 1},
                                     {"l1", "Home", "On This Computer", 1, 0, 0},
                                     {"i1", "Family", "iCloud", 0, 1, 0}};
        // No calendar in the store has this id. It stands for a saved choice that is unavailable
        // at the moment, which the page must report and must not drop.
        stored.calendarIDs = {"gone"};
        controller = std::make_unique<CalendarController>(
            std::move(fakeStore), stored, chooser ? std::move(chooser) : std::make_unique<NoMeetingIntelligence>(),
            CalendarController::Environment{[] { return Date{787600000}; }, [] { return UserCalendar("UTC"); },
                                            &scheduler, 12});
        controller->setEnabled(true);
        // Answers the pending reads before the page exists, so that it starts out with the
        // calendars present.
        while (store->resolveFetch()) {}
        page = std::make_unique<CalendarSettingsView>(
            *controller, [this] { return stored; },
            [this](const CalendarSettings& settings) {
                stored = settings;
                ++writes;
            },
            [this] { return cardEnabled; });
    }
};

}  // namespace

// Accounts are ordered by character code, not alphabetically: capitals sort before small letters,
// so "iCloud" comes last although it was given first. Calendars of one account share a group even
// when they aren't neighbours in the input.
TEST(CalendarAccountGroupsTest, PlainTextOrder) {
    const auto groups = calendarAccountGroups({{"a", "A", "iCloud", 0, 0, 0},
                                               {"b", "B", "Google", 0, 0, 0},
                                               {"c", "C", "On This Computer", 0, 0, 0},
                                               {"d", "D", "Google", 0, 0, 0}});
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].first, "Google");
    EXPECT_EQ(groups[0].second.size(), 2u);
    EXPECT_EQ(groups[1].first, "On This Computer");
    EXPECT_EQ(groups[2].first, "iCloud");
}

// Goes through what the page offers in three states: access not yet asked for, the same with the
// card switched off, and access granted.
TEST_F(PageFixture, PerAccessState) {
    build(CalendarAuthorization::notDetermined);
    ASSERT_NE(page->connectButton(), nullptr);
    EXPECT_EQ(page->connectButton()->text(), QStringLiteral("Connect your calendar folder"));
    EXPECT_EQ(page->calendarSwitch("g1"), nullptr);
    page->connectButton()->click();
    EXPECT_EQ(store->accessRequestCount, 1);
    // The click has already asked the store for access; refresh() makes the page show that the
    // request is pending. The disabled button keeps it from being sent twice.
    page->refresh();
    EXPECT_EQ(page->connectButton()->text(), QStringLiteral("Connecting\u2026"));
    EXPECT_FALSE(page->connectButton()->isEnabled());

    cardEnabled = false;
    build(CalendarAuthorization::notDetermined);
    // With the card off there is nothing to connect for, yet the other settings stay within reach.
    EXPECT_EQ(page->connectButton(), nullptr);
    EXPECT_NE(page->lookAheadPicker(), nullptr);

    cardEnabled = true;
    build(CalendarAuthorization::authorized);
    EXPECT_TRUE(page->texts().contains(QStringLiteral("\u2713 Connected to your calendar folder")));
    EXPECT_TRUE(page->texts().contains(
        QStringLiteral("Some saved calendars are unavailable. Their selections will be restored if they return.")));
    // Account and calendar names come from outside the program, so their labels must not interpret
    // markup.
    for (QLabel* label : page->findChildren<QLabel*>()) {
        if (label->text() == QStringLiteral("Google") || label->text() == QStringLiteral("Team")) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
        }
    }
    EXPECT_TRUE(page->texts().contains(
        QStringLiteral("Smart detection isn\u2019t available on Linux. Standard meeting links still work.")));
}

// Each control changes its own field and leaves the rest of the record as stored. That matters
// most for the calendar ids: switching Team on adds "g1" and must keep "gone", though no row shows
// it. The fake chooser is needed here because the smart links switch can't be used without one.
TEST_F(PageFixture, ChangesStoreOneFieldAtOnce) {
    build(CalendarAuthorization::authorized, std::make_unique<FakeLinkChooser>());
    SettingsToggle* team = page->calendarSwitch("g1");
    ASSERT_NE(team, nullptr);
    EXPECT_EQ(team->accessibleName(), QStringLiteral("Show Team from Google"));
    EXPECT_FALSE(team->isChecked());
    team->click();
    EXPECT_EQ(stored.calendarIDs, (std::set<std::string>{"g1", "gone"}));
    EXPECT_EQ(controller->settings(), stored);

    page->refresh();
    // Emits the signal a user's choice would send. Setting the index from code wouldn't emit
    // activated().
    page->lookAheadPicker()->activated(0);
    EXPECT_EQ(stored.lookAhead, CalendarLookAhead::today);
    page->allDaySwitch()->click();
    EXPECT_FALSE(stored.showAllDay);
    page->smartLinksSwitch()->click();
    EXPECT_FALSE(stored.smartMeetingLinks);
    // One write for each of the four changes: the calendar, the look-ahead, the all-day switch and
    // smart links.
    EXPECT_EQ(writes, 4);
    EXPECT_EQ(stored.calendarIDs, (std::set<std::string>{"g1", "gone"}));
}

TEST_F(PageFixture, WithoutALanguageModelSmartDetectionIsOffAndCannotBeSwitched) {
    stored.smartMeetingLinks = true;
    build(CalendarAuthorization::authorized);
    SettingsToggle* smart = page->smartLinksSwitch();
    EXPECT_FALSE(smart->isChecked());
    EXPECT_FALSE(smart->isEnabled());
    EXPECT_TRUE(page->texts().contains(
        QStringLiteral("Smart detection isn\u2019t available on Linux. Standard meeting links still work.")));
    // click() does nothing on a disabled button, so neither the record nor the write count may
    // change.
    smart->click();
    EXPECT_EQ(writes, 0);
    EXPECT_TRUE(stored.smartMeetingLinks) << "the stored choice is left as it was";
}

TEST_F(PageFixture, TheDesktopStoreIsNamedAndTheFolderRowHides) {
    bool desktop = true;
    // Has to be called after each build(), as that makes a new page without store settings. The
    // last callback reads the flag by reference, so changing it affects the next call.
    const auto show = [&] {
        page->showStoreSettings({[] { return std::string("/srv/calendars"); },
                                 [](std::function<void()>) {},
                                 [] { return std::string(); },
                                 [](const std::string&) {},
                                 {},
                                 [&desktop] { return desktop; }});
    };
    build(CalendarAuthorization::authorized);
    show();
    EXPECT_TRUE(page->texts().contains(QStringLiteral("\u2713 Connected to your desktop calendars")));
    // The page is never shown in this test, so isVisible() would be false for every row;
    // isHidden() tells whether the row itself was hidden.
    EXPECT_TRUE(page->folderRow()->isHidden());
    build(CalendarAuthorization::notDetermined);
    show();
    EXPECT_EQ(page->connectButton()->text(), QStringLiteral("Connect your desktop calendars"));

    desktop = false;
    build(CalendarAuthorization::authorized);
    show();
    EXPECT_TRUE(page->texts().contains(QStringLiteral("\u2713 Connected to your calendar folder")));
    EXPECT_FALSE(page->folderRow()->isHidden());
}

// The folder and the addresses go through their own callbacks instead of the calendar record,
// which is why the write count stays at 0 to the end.
TEST_F(PageFixture, FolderAndAddressesAreStoredApartAndReadAgain) {
    build(CalendarAuthorization::authorized);
    std::string folder = "/srv/calendars";
    std::string addresses = "me@example.org";
    int chooserOpened = 0;
    page->showStoreSettings({[&folder] { return folder; },
                             [&](std::function<void()> finished) {
                                 ++chooserOpened;
                                 folder = "/srv/other";
                                 finished();
                             },
                             [&addresses] { return addresses; },
                             [&addresses](const std::string& text) { addresses = text; }});
    ASSERT_NE(page->folderRow(), nullptr);
    EXPECT_EQ(page->folderRow()->subtitle(), QStringLiteral("/srv/calendars"));
    EXPECT_EQ(page->addressesField()->text(), QStringLiteral("me@example.org"));

    // The chooser changes the folder and then calls finished(), upon which the row has to read the
    // folder again to show /srv/other.
    page->folderRow()->chooseButton()->click();
    EXPECT_EQ(chooserOpened, 1);
    EXPECT_EQ(page->folderRow()->subtitle(), QStringLiteral("/srv/other"));

    page->addressesField()->setText(QStringLiteral("  me@example.org, work@example.org "));
    // setText() doesn't emit editingFinished(), so the test sends it as leaving the field would.
    // The spaces at both ends are trimmed before storing, while the one after the comma stays.
    emit page->addressesField()->editingFinished();
    EXPECT_EQ(addresses, "me@example.org, work@example.org");
    EXPECT_EQ(writes, 0) << "the calendar record is left alone";
}
