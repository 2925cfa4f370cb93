#pragma once

// Reads a calendar folder as the app does with the Reminders and Calendar
// cards both on, on several threads at once, while other threads complete
// each of the given to-do texts: for tests of what those reads share
// (libical's process-wide state, the zone files a TZID names). Blocks until
// every thread is done; call it from a thread the test may abandon when the
// reads could hang.

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "calendardata/day_calendar.h"
#include "calendardata/todo_completion.h"
#include "calendarstore/vdir_calendar_store.h"
#include "calendarstore/vdir_contents_share.h"
#include "calendarstore/vdir_parse_cache.h"
#include "calendarstore/vdir_reminders_store.h"

namespace perchlight::testing {

struct BothStoresReads {
    std::size_t occurrences = 0;  // the calendar's occurrences in the range
    std::size_t reminders = 0;  // the open to-dos the reminders read
    std::size_t parsed = 0;  // files either store parsed
    std::size_t completed = 0;  // to-do texts whose completion gave new texts
};

inline BothStoresReads readWithBothStoresWhileCompleting(const std::filesystem::path& root,
                                                         const std::vector<std::string>& todoTexts,
                                                         const DateInterval& range, std::size_t readThreads,
                                                         std::size_t completingThreads) {
    VdirContentsShare::shared().forget();
    const VdirFolder folder(root.string());
    VdirEventCache events;
    VdirTodoCache todos;
    events.setReadThreads(readThreads, 0);
    todos.setReadThreads(readThreads, 0);
    BothStoresReads found;
    std::atomic<std::size_t> completed = 0;
    std::vector<std::thread> others;
    others.emplace_back([&] {
        const auto read = readReminderSnapshot(folder, "Europe/Berlin", {}, &todos);
        if (read.ok()) found.reminders = read.value().items.size();
    });
    for (std::size_t first = 0; first < completingThreads; ++first)
        others.emplace_back([&, first] {
            const Date now = DayCalendar::utc().instantOf(CivilDay{2026, 3, 24}, 12 * 3600.0);
            for (std::size_t i = first; i < todoTexts.size(); i += completingThreads)
                if (completedTodoTexts(todoTexts[i], now, "next-" + std::to_string(i)).texts) ++completed;
        });
    const auto read = readCalendarSnapshot(folder, range, {"cal"}, "Europe/Berlin", {}, {}, &events);
    for (std::thread& other : others) other.join();
    if (std::holds_alternative<CalendarSnapshot>(read))
        found.occurrences = std::get<CalendarSnapshot>(read).events.size();
    found.parsed = events.filesParsed() + todos.filesParsed();
    found.completed = completed;
    return found;
}

}  // namespace perchlight::testing
