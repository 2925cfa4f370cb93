// A new to-do as written for either store: read back by libical as other
// clients read it.
#include <gtest/gtest.h>

#include "calendardata/ical_todos.h"

using namespace perchlight;

namespace {

TEST(NewTodoText, CarriesItsDueAloneSoThatNoStartFollowsIt) {
    const auto timed = ReminderDue::fromComponents({2026, 3, 11, 8, 15, std::nullopt, std::nullopt}, "Europe/Berlin");
    const auto allDay = ReminderDue::fromComponents(
        {2026, 3, 12, std::nullopt, std::nullopt, std::nullopt, std::nullopt}, "Europe/Berlin");
    struct Case {
        std::optional<ReminderDue> due;
        const char* dueLine;
    };
    for (const Case& c : {Case{timed, "\r\nDUE:20260311T071500Z\r\n"}, Case{allDay, "\r\nDUE;VALUE=DATE:20260312\r\n"},
                          Case{std::nullopt, nullptr}}) {
        const std::string text =
            newTodoText(ReminderDraft::make("Taxes", "", c.due), "UID-1", Date::fromUnix(1773000000), "Europe/Berlin");
        // A start equal to the due is refused by clients that hold DUE to be later.
        EXPECT_EQ(text.find("DTSTART"), std::string::npos) << text;
        if (c.dueLine) EXPECT_NE(text.find(c.dueLine), std::string::npos) << text;
        else EXPECT_EQ(text.find("DUE"), std::string::npos) << text;
        const auto read = parseTodo(text, "home/uid-1.ics", "home", "Europe/Berlin", std::nullopt);
        ASSERT_TRUE(read) << text;
        EXPECT_EQ(read->item.due, c.due);
    }
}

}  // namespace
