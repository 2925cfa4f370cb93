// The calendar's two hot paths on the main thread: finding the meeting links
// of an event whose notes fill the 65,536-character cap with 300 links, and
// rebuilding the agenda from 2,000 events. Each should stay under 5 ms.

#include <string>

#include <benchmark/benchmark.h>

#include "calendar/calendar_agenda.h"
#include "calendar/meeting_link_detector.h"

using namespace perchlight;

namespace {

CalendarEvent linkHeavyEvent() {
    CalendarEvent event;
    event.id = "heavy";
    std::string notes;
    for (int i = 0; i < 300; ++i) {
        notes += "Dial-in option " + std::to_string(i) + ": ";
        notes += i % 3 == 0 ? "https://zoom.us/j/" + std::to_string(100000 + i) + "?pwd=abc&amp;uname=x"
                            : "https://example.com/agenda/" + std::to_string(i);
        notes += " (backup).\n";
    }
    while (notes.size() < 65536) notes += "Lorem ipsum dolor sit amet, consectetur adipiscing elit. ";
    event.notes = notes.substr(0, 65536);
    return event;
}

void linksInNotes(benchmark::State& state) {
    const CalendarEvent event = linkHeavyEvent();
    for (auto _ : state) benchmark::DoNotOptimize(MeetingLinkDetector::links(event));
}
BENCHMARK(linksInNotes)->Unit(benchmark::kMillisecond);

// A link followed by the note cap of closing brackets: each is weighed once.
void linkBeforeManyBrackets(benchmark::State& state) {
    CalendarEvent event;
    event.id = "brackets";
    event.notes = "http://a";
    event.notes.append(65536 - event.notes.size(), ')');
    for (auto _ : state) benchmark::DoNotOptimize(MeetingLinkDetector::links(event));
}
BENCHMARK(linkBeforeManyBrackets)->Unit(benchmark::kMillisecond);

void agendaUpdate(benchmark::State& state) {
    const Date now = Date{787600000};
    CalendarSnapshot snapshot;
    for (int i = 0; i < 2000; ++i) {
        CalendarEvent event;
        event.id = "event-" + std::to_string(i);
        event.calendarID = i % 2 ? "work" : "home";
        event.start = now.adding((i * 271) % (7 * 86400) - 3600);
        event.end = event.start.adding(1800 + (i % 5) * 900);
        event.isAllDay = i % 40 == 0;
        snapshot.events.push_back(std::move(event));
    }
    CalendarSettings settings;
    settings.calendarIDs = {"work", "home"};
    const UserCalendar calendar("Europe/Berlin");
    // The controller rebuilds its one agenda in place, keeping the lists' storage.
    CalendarAgenda agenda;
    for (auto _ : state) {
        agenda.update(snapshot, settings, now, calendar);
        benchmark::DoNotOptimize(agenda);
    }
}
BENCHMARK(agendaUpdate)->Unit(benchmark::kMillisecond);

}  // namespace
