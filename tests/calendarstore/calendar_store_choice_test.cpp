/*
 * Checks which calendar store is picked from the user's choice, an earlier folder and the desktop
 * store's state, and that the choice survives a round trip through the settings. Both tests are
 * independent; the second runs on an in-memory store.
 */
#include "calendarstore/calendar_store_choice.h"

#include <gtest/gtest.h>

#include "platform/key_value_store.h"

using namespace perchlight;

namespace {

TEST(CalendarStoreChoice, TheUsersChoiceElseAnEarlierFolderElseTheDesktopWhenItAnswers) {
    using Kind = CalendarStoreKind;
    using State = DesktopStoreState;
    struct Case {
        std::optional<Kind> chosen;
        bool hasFolder;
        State state;
        Kind expected;
    };
    // The rows fix an order of precedence: a choice beats everything, then a folder beats even a
    // connected desktop, and the state decides last. There, connecting already counts for the
    // desktop and unavailable falls back to the folder.
    const Case cases[] = {
        {Kind::folder, false, State::connected, Kind::folder},
        {Kind::desktop, true, State::unavailable, Kind::desktop},  // chosen: the page says it is not there
        {std::nullopt, true, State::connected, Kind::folder},  // a folder user keeps their folder
        {std::nullopt, false, State::connected, Kind::desktop},
        {std::nullopt, false, State::connecting, Kind::desktop},
        {std::nullopt, false, State::unavailable, Kind::folder},
    };
    for (const Case& c : cases)
        EXPECT_EQ(calendarStoreInUse(c.chosen, c.hasFolder, c.state), c.expected)
            << (c.chosen ? static_cast<int>(*c.chosen) : -1) << " " << c.hasFolder << " " << static_cast<int>(c.state);
}

TEST(CalendarStoreChoice, IsStoredAsAWordAndReadBack) {
    InMemoryKeyValueStore settings;
    EXPECT_FALSE(storedCalendarStoreChoice(settings));
    storeCalendarStoreChoice(settings, CalendarStoreKind::desktop);
    EXPECT_EQ(settings.stringValue(CalendarStoreKeys::choice), "desktop");
    EXPECT_EQ(storedCalendarStoreChoice(settings), CalendarStoreKind::desktop);
    storeCalendarStoreChoice(settings, CalendarStoreKind::folder);
    EXPECT_EQ(storedCalendarStoreChoice(settings), CalendarStoreKind::folder);
    // A stored word that names neither store reads back as no choice.
    settings.setValue(CalendarStoreKeys::choice, "elsewhere");
    EXPECT_FALSE(storedCalendarStoreChoice(settings));
}

}  // namespace
