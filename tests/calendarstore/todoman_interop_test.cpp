// The store and todoman (a Debian package the scripts install) on one
// calendar folder, each reading what the other wrote.
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "calendardata/todo_completion.h"
#include "calendarstore/vdir_reminders_store.h"
#include "event_loop.h"
#include "platform/child_process.h"
#include "temporary_folder.h"
#include "todo_files.h"

using namespace perchlight;
namespace fs = std::filesystem;

namespace {

struct TodomanFixture {
    TemporaryFolder temporary;
    fs::path home = temporary.path();
    fs::path root = home / "calendars";
    // Not owned here: the store receives the executor in its options, and this pointer is kept so
    // that tests can run the queued work by hand.
    ManualExecutor* executor = nullptr;
    std::unique_ptr<VdirRemindersStore> store;

    TodomanFixture() {
        ensureCoreApplication();
        fs::create_directories(root / "home");
        fs::create_directories(home / "config" / "todoman");
        std::ofstream(home / "config" / "todoman" / "config.py")
            << "path = \"" << root.string() << "/*\"\ndate_format = \"%Y-%m-%d\"\ntime_format = \"%H:%M\"\n"
            << "default_list = \"home\"\n";
        auto owned = std::make_unique<ManualExecutor>();
        // Taken before the move below, after which owned is null.
        executor = owned.get();
        VdirRemindersStore::Options options;
        options.folder = [this] { return root.string(); };
        options.localZone = [] { return std::string("Europe/Berlin"); };
        options.executor = std::move(owned);
        store = std::make_unique<VdirRemindersStore>(std::move(options));
    }

    // Runs the real program with its home, configuration, cache and data all inside the temporary
    // folder, so the settings of whoever runs the tests play no part. TZ matches the store's
    // localZone, so both sides read floating times and plain dates alike. A failed run is reported
    // but its output is still returned.
    std::string todoman(std::vector<std::string> arguments) {
        ProcessRequest request;
        request.spawn.executable = "todoman";
        request.spawn.arguments = std::move(arguments);
        request.spawn.environment = std::vector<std::string>{"HOME=" + home.string(),
                                                             "XDG_CONFIG_HOME=" + (home / "config").string(),
                                                             "XDG_CACHE_HOME=" + (home / "cache").string(),
                                                             "XDG_DATA_HOME=" + (home / "data").string(),
                                                             "PATH=/usr/bin:/bin",
                                                             "LANG=C.UTF-8",
                                                             "TZ=Europe/Berlin"};
        request.timeoutSeconds = 20;
        const ProcessResult result = runProcess(request);
        EXPECT_TRUE(result.succeeded()) << result.startError << result.standardError;
        return result.standardOutput;
    }

    nlohmann::json listed() { return nlohmann::json::parse(todoman({"--porcelain", "list", "--status", "ANY"})); }

    // Turns the asynchronous fetch into a plain call: queue it, run the executor, then let Qt
    // process its events. If the callback has not run by then, value() throws instead of returning
    // an empty snapshot.
    ReminderSnapshot fetched() {
        std::optional<ReminderResult<ReminderSnapshot>> answer;
        store->fetch([&answer](ReminderResult<ReminderSnapshot> r) { answer = r; });
        executor->runAll();
        QCoreApplication::processEvents();
        return answer.value().value();
    }

    // Two levels of optional are at work: the outer one says whether the callback ran, and the
    // outcome inside is empty on success, which is why tests compare the result with nullopt.
    ReminderOutcome complete(const ReminderItem& item) {
        std::optional<ReminderOutcome> answer;
        store->complete(item, {}, [&answer](ReminderOutcome o) { answer = o; });
        executor->runAll();
        QCoreApplication::processEvents();
        return answer.value();
    }

    // Returns a reference into the snapshot, so the snapshot has to outlive its use. With a
    // temporary snapshot the result is good only until the end of that full expression.
    const ReminderItem& item(const ReminderSnapshot& s, const std::string& title) {
        for (const auto& i : s.items)
            if (i.title == title) return i;
        throw std::runtime_error("no reminder " + title);
    }
};

// Lines in extra must end in \r\n themselves. Binary mode keeps these line ends as written on
// every platform.
void write(const fs::path& path, const std::string& uid, const std::string& summary, const std::string& extra) {
    std::ofstream(path, std::ios::binary)
        << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VTODO\r\nUID:" << uid
        << "\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:" << summary << "\r\n"
        << extra << "END:VTODO\r\nEND:VCALENDAR\r\n";
}

}  // namespace

TEST(TodomanInterop, EachReadsWhatTheOtherWrote) {
    TodomanFixture f;
    // Made here, listed there.
    std::optional<ReminderResult<ReminderItem>> created;
    f.store->create(ReminderDraft::make("Water plants", "", std::nullopt), "home", {},
                    [&created](ReminderResult<ReminderItem> r) { created = r; });
    f.executor->runAll();
    QCoreApplication::processEvents();
    ASSERT_TRUE(created && created->ok());
    write(f.root / "home" / "call.ics", "call", "Call Anna", "");
    write(f.root / "home" / "bins.ics", "bins", "Bins", "DUE;VALUE=DATE:20260310\r\nRRULE:FREQ=WEEKLY\r\n");
    nlohmann::json list = f.listed();
    std::map<std::string, nlohmann::json> bySummary;
    // This copy of the list predates the completions, so it still holds the original due date of
    // Bins for the comparison further down.
    for (const auto& todo : list) bySummary[todo["summary"]] = todo;
    ASSERT_TRUE(bySummary.count("Water plants"));

    // Closed there, done here.
    f.todoman({"done", std::to_string(bySummary["Call Anna"]["id"].get<int>())});
    EXPECT_TRUE(f.item(f.fetched(), "Call Anna").isCompleted);

    // Completed here, done there; a recurring one goes on as todoman's own would.
    ReminderSnapshot s = f.fetched();
    EXPECT_EQ(f.complete(f.item(s, "Water plants")), std::nullopt);
    EXPECT_EQ(f.complete(f.item(s, "Bins")), std::nullopt);
    int openBins = 0;
    int doneBins = 0;
    for (const auto& todo : f.listed()) {
        if (todo["summary"] == "Water plants") {
            EXPECT_TRUE(todo["completed"].get<bool>());
        }
        if (todo["summary"] != "Bins") continue;
        if (todo["completed"].get<bool>()) {
            ++doneBins;
        } else {
            ++openBins;
            // Due dates are listed in seconds, so a weekly step is 7 * 86400 = 604800. From 10 to
            // 17 March 2026 Berlin does not change its clocks, so the difference is exact.
            EXPECT_EQ(todo["due"].get<long long>(), bySummary["Bins"]["due"].get<long long>() + 7 * 86400);
        }
    }
    EXPECT_EQ(doneBins, 1);
    EXPECT_EQ(openBins, 1);
}

TEST(TodomanInterop, TodomanReadsEveryFileTheStoreCompleted) {
    TodomanFixture f;
    for (const todo_files::TodoFile& file : todo_files::realWorldTodos())
        std::ofstream(f.root / "home" / file.name, std::ios::binary) << file.text;
    std::set<std::string> readable;
    for (const auto& todo : f.listed()) readable.insert(todo["summary"].get<std::string>());
    ASSERT_GE(readable.size(), 6u) << "todoman reads most of them as they are";

    // One snapshot from before the first completion serves the whole loop; each file holds its own
    // to-do, so completing one leaves the other items valid.
    const ReminderSnapshot s = f.fetched();
    for (const todo_files::TodoFile& file : todo_files::realWorldTodos()) {
        SCOPED_TRACE(file.name);
        EXPECT_EQ(f.complete(f.item(s, file.summary)), std::nullopt);
        std::ifstream in(f.root / "home" / file.name, std::ios::binary);
        const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Reads the file back from disk, so this covers the store's writing as well as the editing
        // of the text.
        EXPECT_EQ(todo_files::linesBesideCompletion(written), todo_files::linesLeftByCompletion(file));
    }
    // A completed series can be listed twice, once done and once open, so a summary counts as done
    // as soon as one of its to-dos is.
    std::set<std::string> done;
    for (const auto& todo : f.listed())
        if (todo["completed"].get<bool>()) done.insert(todo["summary"].get<std::string>());
    readable.erase("Second of two");  // the one completion leaves open
    for (const std::string& summary : readable) EXPECT_TRUE(done.count(summary)) << summary << ": read and completed";
}

TEST(TodomanInterop, ARepeatingToDoGoesOnAsTodomansOwnDoneMakesIt) {
    TodomanFixture f;
    fs::create_directories(f.root / "theirs");
    const std::string file = todo_files::calendar(
        "BEGIN:VTODO\nUID:bins\nDTSTAMP:20251201T080000Z\nLAST-MODIFIED:20251201T080000Z\nSUMMARY:Bins\n"
        "DUE:20251215T090000Z\nRRULE:FREQ=DAILY\nEND:VTODO\n");
    std::ofstream(f.root / "home" / "bins.ics", std::ios::binary) << file;
    std::ofstream(f.root / "theirs" / "bins.ics", std::ios::binary) << file;
    // Both copies share a UID and a summary, so only the list name tells them apart.
    for (const auto& todo : f.listed())
        if (todo["list"] == "theirs") f.todoman({"done", std::to_string(todo["id"].get<int>())});
    for (const ReminderItem& item : f.fetched().items)
        if (item.id == "home/bins.ics") {
            EXPECT_EQ(f.complete(item), std::nullopt);
        }

    // Each list now holds the done one and its next: the same due, in UTC.
    const auto nextDue = [&](const std::string& list) {
        std::string found;
        for (const auto& entry : fs::directory_iterator(f.root / list)) {
            if (entry.path().filename() == "bins.ics") continue;
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            const auto due = text.find("\r\nDUE");
            const auto colon = text.find(':', due);
            found = text.substr(colon + 1, text.find('\r', colon) - colon - 1);
            EXPECT_EQ(text.find("UID:bins\r"), std::string::npos) << "a new UID";
            EXPECT_EQ(text.find("LAST-MODIFIED:20251201T080000Z"), std::string::npos) << "modified now";
        }
        return found;
    };
    // Checked against a fixed value first, since the comparison below would also hold for two
    // empty strings.
    EXPECT_EQ(nextDue("home"), "20251216T090000Z");
    EXPECT_EQ(nextDue("home"), nextDue("theirs"));
    int open = 0;
    for (const auto& todo : f.listed())
        if (!todo["completed"].get<bool>()) ++open;
    EXPECT_EQ(open, 2) << "one next in each list";
}

TEST(TodomanInterop, TodomanReadsEveryNextOfASeries) {
    // todoman lists every to-do of a file, overrides too.
    const auto todos = [](const std::string& text) {
        std::size_t count = 0;
        for (std::size_t at = text.find("BEGIN:VTODO"); at != std::string::npos; at = text.find("BEGIN:VTODO", at + 1))
            ++count;
        return count;
    };
    TodomanFixture f;
    std::size_t files = 0;
    std::size_t open = 0;
    std::size_t done = 0;
    for (const todo_files::SeriesCase& c : todo_files::seriesCases()) {
        // Every case gets a UID with its own number, because all the files land in one list and
        // must remain distinct to-dos there.
        const auto texts = completedTodoTexts(todo_files::seriesTodo(c.series), Date::fromUnix(1773100000),
                                              "next-" + std::to_string(files))
                               .texts;
        ASSERT_TRUE(texts) << c.what;
        std::ofstream(f.root / "home" / ("done-" + std::to_string(files) + ".ics"), std::ios::binary)
            << texts->completed;
        done += todos(texts->completed);
        if (texts->next) {
            std::ofstream(f.root / "home" / ("next-" + std::to_string(files) + ".ics"), std::ios::binary)
                << *texts->next;
            open += todos(*texts->next);
        }
        ++files;
    }
    std::size_t listedOpen = 0;
    std::size_t listedDone = 0;
    // The conditional yields one of the two counters itself, not a copy, so the increment lands on
    // the one chosen.
    for (const auto& todo : f.listed()) (todo["completed"].get<bool>() ? listedDone : listedOpen)++;
    // Equal totals on both sides mean no to-do was dropped on reading and none changed between
    // open and done.
    EXPECT_EQ(listedOpen, open);
    EXPECT_EQ(listedDone, done);
}
