// Reading a calendar folder of 5,000 events (a fifth of them weekly) and
// 1,000 to-dos: opening and reading every file, then parsing it with
// libical, beside the floor of only `stat`-ing every file. Each fetch of the
// stores does this work on its background thread; the first run of each is
// the cold read, the later ones warm (page cache), as a refresh finds them.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "calendardata/ical_events.h"
#include "calendardata/ical_todos.h"

using namespace perchlight;
namespace fs = std::filesystem;

namespace {

const Date start = Date{787600000};  // a Tuesday in December 2025

std::string eventText(int i) {
    std::ostringstream text;
    text << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\nBEGIN:VEVENT\r\nUID:event-" << i
         << "\r\nDTSTAMP:20251201T100000Z\r\nDTSTART;TZID=Europe/Berlin:202512" << (10 + i % 18) << "T" << (8 + i % 10)
         << "0000\r\nDTEND;TZID=Europe/Berlin:202512" << (10 + i % 18) << "T" << (9 + i % 10)
         << "0000\r\nSUMMARY:Meeting " << i << "\r\nLOCATION:Room " << i % 40
         << "\r\nDESCRIPTION:Join at https://meet.example.org/" << i << "\r\n";
    if (i % 5 == 0) text << "RRULE:FREQ=WEEKLY;COUNT=30\r\n";
    text << "ATTENDEE;CN=Ann;PARTSTAT=ACCEPTED:mailto:ann@example.org\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    return text.str();
}

std::string todoText(int i) {
    std::ostringstream text;
    text << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\nBEGIN:VTODO\r\nUID:todo-" << i
         << "\r\nDTSTAMP:20251201T100000Z\r\nSUMMARY:Task " << i << "\r\nDUE;VALUE=DATE:202512" << (10 + i % 18)
         << "\r\nSTATUS:NEEDS-ACTION\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
    return text.str();
}

// The fixture folder, written once for every benchmark of the run.
struct Folder {
    fs::path root = fs::temp_directory_path() / ("perchlight-bench-" + std::to_string(::getpid()));
    std::vector<fs::path> events, todos;

    Folder() {
        fs::create_directories(root / "work");
        fs::create_directories(root / "tasks");
        for (int i = 0; i < 5000; ++i) {
            events.push_back(root / "work" / ("event-" + std::to_string(i) + ".ics"));
            std::ofstream(events.back()) << eventText(i);
        }
        for (int i = 0; i < 1000; ++i) {
            todos.push_back(root / "tasks" / ("todo-" + std::to_string(i) + ".ics"));
            std::ofstream(todos.back()) << todoText(i);
        }
    }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

const Folder& folder() {
    static const Folder shared;
    return shared;
}

std::string contents(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void statFloor(benchmark::State& state) {
    const Folder& f = folder();
    for (auto _ : state) {
        struct stat info {};
        for (const auto& path : f.events) benchmark::DoNotOptimize(::stat(path.c_str(), &info));
        for (const auto& path : f.todos) benchmark::DoNotOptimize(::stat(path.c_str(), &info));
    }
}
BENCHMARK(statFloor)->Unit(benchmark::kMillisecond);

void eventsOfTwoWeeks(benchmark::State& state) {
    const Folder& f = folder();
    EventReading reading;
    reading.calendarID = "work";
    reading.interval = DateInterval{start, start.adding(14 * 86400)};
    reading.localZone = "Europe/Berlin";
    reading.userAddresses = {"me@example.org"};
    for (auto _ : state) {
        std::size_t occurrences = 0;
        for (const auto& path : f.events) {
            reading.fallbackUID = path.stem().string();
            if (auto read = readEventOccurrences(contents(path), reading)) occurrences += read->size();
        }
        benchmark::DoNotOptimize(occurrences);
    }
}
BENCHMARK(eventsOfTwoWeeks)->Unit(benchmark::kMillisecond);

void todos(benchmark::State& state) {
    const Folder& f = folder();
    for (auto _ : state) {
        std::size_t read = 0;
        for (const auto& path : f.todos)
            read += parseTodo(contents(path), path.stem().string(), "tasks", "Europe/Berlin", std::nullopt).has_value();
        benchmark::DoNotOptimize(read);
    }
}
BENCHMARK(todos)->Unit(benchmark::kMillisecond);

}  // namespace
