// The store and todoman (a Debian package the scripts install) on one
// calendar folder, each reading what the other wrote.
#include <filesystem>
#include <fstream>
#include <map>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "calendarstore/vdir_reminders_store.h"
#include "event_loop.h"
#include "platform/child_process.h"
#include "temporary_folder.h"

using namespace perchlight;
namespace fs = std::filesystem;

namespace {

struct TodomanFixture {
    TemporaryFolder temporary;
    fs::path home = temporary.path();
    fs::path root = home / "calendars";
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
        executor = owned.get();
        VdirRemindersStore::Options options;
        options.folder = [this] { return root.string(); };
        options.localZone = [] { return std::string("Europe/Berlin"); };
        options.executor = std::move(owned);
        store = std::make_unique<VdirRemindersStore>(std::move(options));
    }

    std::string todoman(std::vector<std::string> arguments) {
        ProcessRequest request;
        request.spawn.executable = "todoman";
        request.spawn.arguments = std::move(arguments);
        request.spawn.environment = std::vector<std::string>{
            "HOME=" + home.string(), "XDG_CONFIG_HOME=" + (home / "config").string(),
            "XDG_CACHE_HOME=" + (home / "cache").string(), "XDG_DATA_HOME=" + (home / "data").string(),
            "PATH=/usr/bin:/bin", "LANG=C.UTF-8", "TZ=Europe/Berlin"};
        request.timeoutSeconds = 20;
        const ProcessResult result = runProcess(request);
        EXPECT_TRUE(result.succeeded()) << result.startError << result.standardError;
        return result.standardOutput;
    }

    nlohmann::json listed() { return nlohmann::json::parse(todoman({"--porcelain", "list", "--status", "ANY"})); }

    ReminderSnapshot fetched() {
        std::optional<ReminderResult<ReminderSnapshot>> answer;
        store->fetch([&answer](ReminderResult<ReminderSnapshot> r) { answer = r; });
        executor->runAll();
        QCoreApplication::processEvents();
        return answer.value().value();
    }

    ReminderOutcome complete(const ReminderItem& item) {
        std::optional<ReminderOutcome> answer;
        store->complete(item, {}, [&answer](ReminderOutcome o) { answer = o; });
        executor->runAll();
        QCoreApplication::processEvents();
        return answer.value();
    }

    const ReminderItem& item(const ReminderSnapshot& s, const std::string& title) {
        for (const auto& i : s.items)
            if (i.title == title) return i;
        throw std::runtime_error("no reminder " + title);
    }
};

void write(const fs::path& path, const std::string& uid, const std::string& summary, const std::string& extra) {
    std::ofstream(path, std::ios::binary)
        << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VTODO\r\nUID:" << uid
        << "\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:" << summary << "\r\n" << extra << "END:VTODO\r\nEND:VCALENDAR\r\n";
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
        if (todo["summary"] == "Water plants") EXPECT_TRUE(todo["completed"].get<bool>());
        if (todo["summary"] != "Bins") continue;
        if (todo["completed"].get<bool>()) {
            ++doneBins;
        } else {
            ++openBins;
            EXPECT_EQ(todo["due"].get<long long>(), bySummary["Bins"]["due"].get<long long>() + 7 * 86400);
        }
    }
    EXPECT_EQ(doneBins, 1);
    EXPECT_EQ(openBins, 1);
}
