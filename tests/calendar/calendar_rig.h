#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "calendar/calendar_controller.h"
#include "calendar_fixtures.h"
#include "clock_scheduler.h"
#include "fake_calendar.h"

namespace perchlight::testing {

// An enabled controller over a store the test answers, in Berlin, on a clock
// the test sets, without a link chooser; for the card, popover and page tests.
struct CalendarRig {
    FakeCalendarStore* store = nullptr;
    ClockScheduler scheduler;
    Date now = localDate("Europe/Berlin", 2025, 12, 16, 8);
    std::string zone = "Europe/Berlin";  // the computer's, as the controller reads it
    std::unique_ptr<CalendarController> controller;

    void build(CalendarAuthorization access, std::set<std::string> calendarIDs,
               std::vector<CalendarSource> calendars = {{"work", "Work", "Google", 0, 0.5, 1}}) {
        auto fakeStore = std::make_unique<FakeCalendarStore>();
        store = fakeStore.get();
        store->access = access;
        store->contents.calendars = std::move(calendars);
        CalendarSettings settings;
        settings.calendarIDs = std::move(calendarIDs);
        controller = std::make_unique<CalendarController>(
            std::move(fakeStore), settings, std::make_unique<NoMeetingIntelligence>(),
            CalendarController::Environment{[this] { return now; }, [this] { return UserCalendar(zone); }, &scheduler,
                                            12});
        controller->setEnabled(true);
    }

    // Answers every pending read; with events, reads them first.
    void settle() {
        while (store->resolveFetch()) {}
    }
    void load(std::vector<CalendarEvent> events) {
        store->contents.events = std::move(events);
        controller->refresh();
        settle();
    }
};

}  // namespace perchlight::testing
