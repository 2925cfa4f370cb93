/*
 * Drives a reminders store kept in calendar files against a real temporary folder, and checks both
 * its replies and the bytes left on disk. The fixture fills a small calendar tree and gives the
 * store a fixed clock, the Berlin zone and an executor that runs by hand. A request waits in that
 * queue until settle() runs it and then turns the Qt event loop, which brings the callback.
 * Completion starts from an item of an earlier fetch, so a test edits a file before the fetch when
 * the two should agree, and after it when they should conflict.
 */
#include "calendarstore/vdir_reminders_store.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "calendardata/ical_todos.h"
#include "event_loop.h"
#include "temporary_folder.h"
#include "text_files.h"

using namespace perchlight;
namespace fs = std::filesystem;

namespace {

void writeItem(const fs::path& path, const std::string& text) { writeText(path.string(), text); }

// Binary mode keeps the CRLF line ends untouched, so results can be compared byte for byte. A file
// that cannot be opened gives an empty string rather than an error.
std::string contentsOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Directory iteration leaves out "." and ".." but not other dot files, so a hidden temporary file
// left behind would show up in the set.
std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// The permissions a plain file creation gets in this process, for example 0644 under a umask of
// 022. Computing them keeps the mode test independent of the umask it is run with.
mode_t newFileMode() {
    // The umask can be read only by setting it, so a passing value goes in and the real one is put
    // back at once. It belongs to the whole process: a file made by another thread between the two
    // calls would get the passing value.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return 0666 & ~mask;
}

// The extra text goes in just before END:VTODO, so it has to be made of whole property lines, each
// with its own CRLF. The fixed DTSTAMP is what the modification time falls back to in the reading
// test.
std::string reminderTodo(const std::string& uid, const std::string& summary, const std::string& extra = "") {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VTODO\r\nUID:" + uid +
           "\r\nDTSTAMP:20260101T100000Z\r\nSUMMARY:" + summary + "\r\n" + extra + "END:VTODO\r\nEND:VCALENDAR\r\n";
}

const std::string eventFile =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\nUID:e1\r\nDTSTAMP:20260101T100000Z\r\n"
    "DTSTART:20260310T090000Z\r\nDTEND:20260310T100000Z\r\nSUMMARY:Standup\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";

// A calendar folder: "home" (named, coloured), "work/errands" under an
// account, and "meetings" holding only an event.
struct StoreFixture {
    // Members are set up in this order and torn down in reverse: root needs the temporary folder,
    // chosen needs root, and the store goes before the folder it works in.
    TemporaryFolder temporary;
    fs::path root = fs::path(temporary.path()) / "calendars";
    // The store asks for this string through a callback, so a test can point the store elsewhere
    // by assigning it, with no rebuild.
    std::string chosen = root.string();
    // Borrowed: the store's options own the executor. build() sets the pointer anew whenever it
    // replaces the store, since the old executor belongs to the old store.
    ManualExecutor* executor = nullptr;
    std::unique_ptr<VdirRemindersStore> store;

    StoreFixture() {
        // The Qt application object has to exist before the store is built and before settle()
        // turns the event loop.
        ensureCoreApplication();
        writeItem(root / "home" / "displayname", "Home Tasks\n");
        writeItem(root / "home" / "color", "#FF8000\n");
        writeItem(root / "home" / "milk.ics", reminderTodo("milk", "Buy milk", "DUE;VALUE=DATE:20260310\r\n"));
        writeItem(root / "home" / "call.ics",
                  reminderTodo("call", "Call Anna",
                               "DUE;TZID=Europe/Berlin:20260310T093000\r\nCREATED:20260101T090000Z\r\n"));
        // The items from here on each test one reading rule: completed ones are listed, while
        // cancelled, unparsable, non-.ics and hidden ones are not.
        writeItem(root / "home" / "done.ics", reminderTodo("done", "Old", "STATUS:COMPLETED\r\n"));
        writeItem(root / "home" / "gone.ics", reminderTodo("gone", "Dropped", "STATUS:CANCELLED\r\n"));
        writeItem(root / "home" / "broken.ics", "BEGIN:VCALENDAR\r\nthis is not");
        writeItem(root / "home" / "notes.txt", "not an item");
        writeItem(root / "work" / "errands" / "post.ics", reminderTodo("post", "Post office"));
        writeItem(root / "meetings" / "standup.ics", eventFile);
        writeItem(root / ".hidden" / "x.ics", reminderTodo("x", "Hidden"));
        build();
    }

    // May be called again to get a fresh store over the same files, as the timeout test does with
    // 0.01 seconds.
    void build(double timeout = 15) {
        auto owned = std::make_unique<ManualExecutor>();
        // The raw pointer has to be taken before ownership moves into the options.
        executor = owned.get();
        VdirRemindersStore::Options options;
        // Captures the fixture itself, so the fixture must stay at one address for as long as the
        // store lives.
        options.folder = [this] { return chosen; };
        options.localZone = [] { return std::string("Europe/Berlin"); };
        // A frozen clock, 2026-03-09 23:46:40 UTC, which is already 00:46:40 on 10 March in
        // Berlin. The completion stamps expected below come from it.
        options.now = [] { return Date::fromUnix(1773100000); };
        options.fetchTimeout = timeout;
        options.executor = std::move(owned);
        store = std::make_unique<VdirRemindersStore>(std::move(options));
    }

    // Runs the store's queue and delivers its replies.
    void settle() {
        // The queue runs first because its work is what posts the replies; turning the event loop
        // first would find nothing to deliver.
        executor->runAll();
        QCoreApplication::processEvents();
    }

    // Fetches and waits in one step. It returns a value, so a gtest ASSERT cannot be used here; a
    // missing or failed reply throws instead, which ends the test.
    ReminderSnapshot fetched() {
        std::optional<ReminderResult<ReminderSnapshot>> answer;
        store->fetch([&answer](ReminderResult<ReminderSnapshot> r) { answer = r; });
        settle();
        if (!answer || !answer->ok()) throw std::runtime_error("fetch failed");
        return answer->value();
    }

    // The reference points into the snapshot passed in. Given a temporary, as in
    // itemNamed(f.fetched(), ...), it holds only until the end of that full expression. Throwing
    // on a missing id also makes each call a check that the item was listed.
    const ReminderItem& itemNamed(const ReminderSnapshot& s, const std::string& id) {
        for (const auto& i : s.items)
            if (i.id == id) return i;
        throw std::runtime_error("no item " + id);
    }

    // Two levels of optional are at work: the outer one tells whether a reply came at all, and the
    // outcome inside is std::nullopt on success or holds the failure.
    ReminderOutcome complete(const ReminderItem& item, ReminderCancellation token = {}) {
        std::optional<ReminderOutcome> answer;
        store->complete(item, token, [&answer](ReminderOutcome o) { answer = o; });
        settle();
        // Throws when settle() brought no reply, so silence cannot pass for success.
        return answer.value();
    }
};

}  // namespace

TEST(VdirRemindersStore, AccessFollowsTheFolder) {
    StoreFixture f;
    EXPECT_EQ(f.store->authorization(), ReminderAuthorization::authorized);
    // An empty path means that no folder has been picked, which is a different answer from a
    // picked folder that is missing.
    f.chosen = "";
    EXPECT_EQ(f.store->authorization(), ReminderAuthorization::notDetermined);
    // A folder not looked at yet counts as readable; the question starts a
    // look on the store's queue, never on the UI thread.
    // A folder that is not there (yet) keeps access; its reads fail as
    // unavailable until it comes.
    f.chosen = (f.root / "missing").string();
    EXPECT_EQ(f.store->authorization(), ReminderAuthorization::authorized);
    f.settle();
    EXPECT_EQ(f.store->authorization(), ReminderAuthorization::authorized);
    std::optional<ReminderResult<ReminderSnapshot>> answer;
    f.store->fetch([&answer](ReminderResult<ReminderSnapshot> r) { answer = r; });
    f.settle();
    EXPECT_EQ(answer.value().failure(), ReminderFailure::of(ReminderError::unavailable));
    // One that comes back is seen by the look the next question starts.
    int changes = 0;
    // Connected before the folder is made, so the notice from the look that finds it cannot be
    // missed.
    QObject::connect(f.store.get(), &VdirRemindersStore::filesChanged, [&changes] { ++changes; });
    fs::create_directories(f.root / "missing");
    EXPECT_EQ(f.store->authorization(), ReminderAuthorization::authorized);
    f.settle();
    EXPECT_EQ(changes, 1) << "so the card reads it again";
}

TEST(VdirRemindersStore, ReadsListsAndReminders) {
    StoreFixture f;
    const ReminderSnapshot s = f.fetched();
    std::map<std::string, ReminderList> lists;
    for (const auto& l : s.lists) lists[l.id] = l;
    // This has to stop the test before the lookups below, because operator[] on a map would add an
    // empty list for a missing id.
    ASSERT_EQ(lists.size(), 2u) << "the event calendar and the hidden folder are no lists";
    EXPECT_EQ(lists["home"].title, "Home Tasks");
    // The hex pair 80 is 128, hence 128 / 255 for green.
    EXPECT_EQ(lists["home"].color, ReminderColor::make(1, 128 / 255.0, 0));
    // With no displayname file, the title is the last part of the path and the colour is the
    // fallback.
    EXPECT_EQ(lists["work/errands"].title, "errands");
    EXPECT_EQ(lists["work/errands"].color, ReminderColor::fallback());
    EXPECT_EQ(s.defaultListID, std::nullopt);

    std::set<std::string> ids;
    for (const auto& i : s.items) ids.insert(i.id);
    // Four of the files remain: gone.ics is cancelled, broken.ics does not parse, notes.txt has
    // the wrong extension, and the rest hold an event or sit in a hidden folder.
    EXPECT_EQ(ids, (std::set<std::string>{"home/milk.ics", "home/call.ics", "home/done.ics", "work/errands/post.ics"}));

    const ReminderItem& milk = f.itemNamed(s, "home/milk.ics");
    ASSERT_TRUE(milk.due);
    EXPECT_TRUE(milk.due->isAllDay);
    // 1773097200 is 2026-03-09 23:00 UTC, one hour behind Berlin's winter time. The timed reminder
    // below adds 9.5 hours to it for 09:30.
    EXPECT_EQ(milk.due->date, Date::fromUnix(1773097200)) << "midnight in the local zone";
    const ReminderItem& call = f.itemNamed(s, "home/call.ics");
    EXPECT_EQ(call.due->date, Date::fromUnix(1773097200 + 9.5 * 3600));
    EXPECT_FALSE(call.due->isAllDay);
    EXPECT_EQ(call.createdAt, Date::fromUnix(1767258000));
    EXPECT_EQ(call.lastModified, Date::fromUnix(1767261600)) << "DTSTAMP without LAST-MODIFIED";
    EXPECT_TRUE(f.itemNamed(s, "home/done.ics").isCompleted);
}

TEST(VdirRemindersStore, SkipsLinksFifosAndOversizedFiles) {
    StoreFixture f;
    const fs::path home = f.root / "home";
    fs::create_symlink(home / "milk.ics", home / "link.ics");
    // Opening a FIFO for reading normally blocks until a writer comes, so a store that opened this
    // one carelessly would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo((home / "pipe.ics").c_str(), 0600), 0);
    // The summary alone is as long as the limit, so the lines around it push the file over.
    writeItem(home / "huge.ics", reminderTodo("huge", std::string(VdirFolder::itemSizeLimit, 'x')));
    fs::create_directory_symlink(home, f.root / "linked");
    const ReminderSnapshot s = f.fetched();
    for (const auto& i : s.items) {
        EXPECT_NE(i.id, "home/link.ics");
        EXPECT_NE(i.id, "home/pipe.ics");
        EXPECT_NE(i.id, "home/huge.ics");
    }
    for (const auto& l : s.lists) EXPECT_NE(l.id, "linked");
}

TEST(VdirRemindersStore, CompletesKeepingEveryOtherProperty) {
    StoreFixture f;
    // Written before the fetch, so the snapshot matches the file and completion is not turned down
    // as a conflict.
    writeItem(f.root / "home" / "call.ics",
              reminderTodo("call", "Call Anna",
                           "DESCRIPTION:ask about\\, the trip\r\nX-CUSTOM:kept\r\nCATEGORIES:family\r\n"));
    const ReminderSnapshot s = f.fetched();
    EXPECT_EQ(f.complete(f.itemNamed(s, "home/call.ics")), std::nullopt);
    std::ifstream in(f.root / "home" / "call.ics");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The escaped comma has to survive as it was written, and both time stamps equal the fixture's
    // frozen clock in UTC.
    for (const char* kept :
         {"X-CUSTOM:kept", "CATEGORIES:family", "DESCRIPTION:ask about\\, the trip", "STATUS:COMPLETED",
          "PERCENT-COMPLETE:100", "COMPLETED:20260309T234640Z", "LAST-MODIFIED:20260309T234640Z"})
        EXPECT_NE(text.find(kept), std::string::npos) << kept;
    EXPECT_TRUE(f.itemNamed(f.fetched(), "home/call.ics").isCompleted);
}

TEST(VdirRemindersStore, CompletionChecksAndRefusals) {
    StoreFixture f;
    const ReminderSnapshot s = f.fetched();
    // A copy, since it is used after the file has changed and is the base for the altered item
    // below.
    const ReminderItem milk = f.itemNamed(s, "home/milk.ics");

    ReminderCancellation cancelled;
    cancelled.cancel();
    EXPECT_EQ(f.complete(milk, cancelled), ReminderFailure::of(ReminderError::cancelled));

    // The summary on disk now differs from the one in the snapshot, so the completion is refused
    // rather than applied to text the user has not seen.
    writeItem(f.root / "home" / "milk.ics", reminderTodo("milk", "Buy oat milk", "DUE;VALUE=DATE:20260310\r\n"));
    EXPECT_EQ(f.complete(milk), ReminderFailure::of(ReminderError::changed)) << "changed in another app";

    ReminderItem outside = milk;
    // Joined to the root as it stands, this id would climb out of the calendar folder. It gets the
    // same answer as an item that changed.
    outside.id = "../home/milk.ics";
    EXPECT_EQ(f.complete(outside), ReminderFailure::of(ReminderError::changed));

    EXPECT_EQ(f.complete(f.itemNamed(s, "home/done.ics")), std::nullopt) << "already completed: nothing to save";
}

TEST(VdirRemindersStore, CreatesANewFileAndAnswersItReadBack) {
    StoreFixture f;
    // Berlin is one hour ahead of UTC on this date, so 08:15 there becomes the 071500Z looked for
    // in the file.
    const auto due = ReminderDue::fromComponents({2026, 3, 11, 8, 15, std::nullopt, std::nullopt}, "Europe/Berlin");
    std::optional<ReminderResult<ReminderItem>> answer;
    f.store->create(ReminderDraft::make("Water plants", "the big ones", due), "home", {},
                    [&answer](ReminderResult<ReminderItem> r) { answer = r; });
    f.settle();
    ASSERT_TRUE(answer && answer->ok());
    const ReminderItem& item = answer->value();
    EXPECT_EQ(item.title, "Water plants");
    EXPECT_EQ(item.listID, "home");
    EXPECT_EQ(item.due, due);
    // The file name is chosen by the store, so the test finds the file by splitting the returned
    // id into list folder and file name.
    const auto place = VdirRemindersStore::splitReminderID(item.id);
    ASSERT_TRUE(place);
    EXPECT_NE(contentsOf(f.root / place->first / place->second).find("\r\nDUE:20260311T071500Z\r\n"), std::string::npos)
        << "a timed due in UTC, as todoman writes it, with no zone block";

    // Leaving out hour and minute makes the due date an all-day one. The same answer variable is
    // used again, and comparing with this due tells the new reply from the first one, which was
    // timed.
    const auto allDay = ReminderDue::fromComponents(
        {2026, 3, 12, std::nullopt, std::nullopt, std::nullopt, std::nullopt}, "Europe/Berlin");
    f.store->create(ReminderDraft::make("Taxes", "", allDay), "work/errands", {},
                    [&answer](ReminderResult<ReminderItem> r) { answer = r; });
    f.settle();
    ASSERT_TRUE(answer->ok());
    EXPECT_EQ(answer->value().due, allDay);

    // A list id that climbs out of the root is refused as an unavailable list.
    f.store->create(ReminderDraft::make("X", "", std::nullopt), "../home", {},
                    [&answer](ReminderResult<ReminderItem> r) { answer = r; });
    f.settle();
    EXPECT_EQ(answer->failure(), ReminderFailure::of(ReminderError::listUnavailable));
}

// The first save's answer lost (the app killed after the rename, say): the
// window tries the same draft again under the same UID, and finds it made.
TEST(VdirRemindersStore, ADraftSavedAgainAfterALostAnswerIsAddedOnce) {
    StoreFixture f;
    ReminderDraft draft = ReminderDraft::make("Water plants", "", std::nullopt);
    // A fixed id makes both attempts the same draft; it is the key by which the second save
    // recognises the first.
    draft.id = "0D1A5E2C-7B44-4C55-9B1E-3F00AA11BB22";
    std::vector<ReminderResult<ReminderItem>> answers;
    for (int attempt = 0; attempt < 2; ++attempt) {
        f.store->create(draft, "home", {}, [&answers](ReminderResult<ReminderItem> r) { answers.push_back(r); });
        // Settling inside the loop finishes the first save before the second begins, so the second
        // one meets the file already on disk.
        f.settle();
    }
    ASSERT_EQ(answers.size(), 2u);
    ASSERT_TRUE(answers[0].ok() && answers[1].ok());
    EXPECT_EQ(answers[0].value().id, answers[1].value().id);
    // Counting by content rather than by name would also catch a duplicate stored under another
    // file name.
    int copies = 0;
    for (const auto& entry : std::filesystem::directory_iterator(f.root / "home"))
        if (contentsOf(entry.path()).find("SUMMARY:Water plants") != std::string::npos) ++copies;
    EXPECT_EQ(copies, 1);
}

TEST(VdirRemindersStore, ANewerFetchAndCancelFetchAnswerCancelled) {
    StoreFixture f;
    std::vector<std::string> answers;
    const auto record = [&answers](ReminderResult<ReminderSnapshot> r) {
        answers.push_back(r.ok() ? "ok" : r.failure().description);
    };
    // Both fetches are queued before anything runs, so the second replaces the first: one is
    // answered as cancelled and the other with the data.
    f.store->fetch(record);
    f.store->fetch(record);
    f.settle();
    f.store->fetch(record);
    // Cancelling still gives an answer. Every request gets exactly one reply, three in all, in the
    // order they were made.
    f.store->cancelFetch();
    f.settle();
    const std::string cancelled = reminderErrorDescription(ReminderError::cancelled);
    EXPECT_EQ(answers, (std::vector<std::string>{cancelled, "ok", cancelled}));
}

TEST(VdirRemindersStore, AFetchThatTakesTooLongTimesOut) {
    StoreFixture f;
    f.build(0.01);
    std::optional<ReminderResult<ReminderSnapshot>> answer;
    f.store->fetch([&answer](ReminderResult<ReminderSnapshot> r) { answer = r; });
    // The executor is not run here, so the read stays in the queue and only the 10 ms limit can
    // bring an answer.
    ASSERT_TRUE(spinUntil([&answer] { return answer.has_value(); }, 2000));
    EXPECT_EQ(answer->failure(), ReminderFailure::of(ReminderError::timedOut));
    f.settle();  // the late read is dropped
}

TEST(VdirRemindersStore, Colours) {
    // Eight digits are accepted too, and the last pair does not alter the colour: the result
    // equals plain black.
    EXPECT_EQ(VdirRemindersStore::parseColor("#000000FF"), ReminderColor::make(0, 0, 0));
    EXPECT_EQ(VdirRemindersStore::parseColor("#FFFFFF"), ReminderColor::make(1, 1, 1));
    // Refused are a missing #, digits that are not hex, and any length here other than six or
    // eight, such as three or seven.
    for (const char* bad : {"", "red", "#FFF", "#GGGGGG", "#FFFFFFF", "FFFFFF"})
        EXPECT_EQ(VdirRemindersStore::parseColor(bad), std::nullopt) << bad;
}

TEST(VdirRemindersStore, ARecurringToDoGoesOnAsANewOneWhenCompleted) {
    StoreFixture f;
    // DTSTART lies an hour before DUE, so the test can see both move by the same week and keep
    // their distance.
    writeItem(f.root / "home" / "bins.ics",
              reminderTodo("bins", "Put the bins out",
                           "DUE;TZID=Europe/Berlin:20260310T190000\r\nDTSTART;TZID=Europe/Berlin:20260310T180000\r\n"
                           "RRULE:FREQ=WEEKLY\r\nX-CUSTOM:kept\r\n"));
    const ReminderSnapshot before = f.fetched();
    EXPECT_EQ(f.complete(f.itemNamed(before, "home/bins.ics")), std::nullopt);

    const ReminderSnapshot after = f.fetched();
    EXPECT_TRUE(f.itemNamed(after, "home/bins.ics").isCompleted) << "what the completion check reads afterwards";
    std::ifstream in(f.root / "home" / "bins.ics");
    const std::string done((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(done.find("RRULE"), std::string::npos) << "the completed one ends its own series";

    std::vector<ReminderItem> next;
    // The next one gets a file name of its own, so it is found by its title, leaving out the
    // completed original.
    for (const ReminderItem& item : after.items)
        if (item.title == "Put the bins out" && item.id != "home/bins.ics") next.push_back(item);
    ASSERT_EQ(next.size(), 1u);
    EXPECT_FALSE(next[0].isCompleted);
    ASSERT_TRUE(next[0].due);
    // 1773165600 is 19:00 in Berlin on 10 March. No clock change falls within the week, so seven
    // days of 86400 seconds land on 19:00 again.
    EXPECT_EQ(next[0].due->date, Date::fromUnix(1773165600 + 7 * 86400)) << "a week on, 19:00 Berlin";
    const auto place = VdirRemindersStore::splitReminderID(next[0].id);
    std::ifstream nextIn(f.root / place->first / place->second);
    const std::string copy((std::istreambuf_iterator<char>(nextIn)), std::istreambuf_iterator<char>());
    for (const char* kept : {"RRULE:FREQ=WEEKLY", "X-CUSTOM:kept", "DTSTART;TZID=Europe/Berlin:20260317T180000"})
        EXPECT_NE(copy.find(kept), std::string::npos) << kept;
    // The copy needs a UID of its own, or two to-dos would claim to be the same one.
    EXPECT_EQ(copy.find("UID:bins"), std::string::npos);

    // A series that has ended is simply completed.
    writeItem(f.root / "home" / "last.ics",
              reminderTodo("last", "Last time", "DUE;VALUE=DATE:20260310\r\nRRULE:FREQ=DAILY;COUNT=1\r\n"));
    // COUNT=1 makes the first date the last one too. The count is taken after last.ics was added,
    // so an unchanged number means that no next one was made.
    const std::size_t count = f.fetched().items.size();
    EXPECT_EQ(f.complete(f.itemNamed(f.fetched(), "home/last.ics")), std::nullopt);
    EXPECT_EQ(f.fetched().items.size(), count);
}

TEST(VdirRemindersStore, FilesItCannotWriteSafelyAreListedButNeverWritten) {
    StoreFixture f;
    std::string deep = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTODO\r\nUID:deep\r\nSUMMARY:Deep\r\n";
    // Nesting 100000 components deep would exhaust the stack of a parser or writer that calls
    // itself once per level.
    for (int i = 0; i < 100000; ++i) deep += "BEGIN:X-A\r\n";
    for (int i = 0; i < 100000; ++i) deep += "END:X-A\r\n";
    deep += "END:VTODO\r\nEND:VCALENDAR\r\n";
    const std::string wrapped =
        "BEGIN:X-WRAPPER\r\nBEGIN:VTODO\r\nUID:wrapped\r\nSUMMARY:Wrapped\r\nEND:VTODO\r\nEND:X-WRAPPER\r\n";
    // A rule it cannot step past its first date says so, not "try again".
    const std::string farApart =
        reminderTodo("far", "Far apart", "DUE:20260310T090000Z\r\nRRULE:FREQ=YEARLY;INTERVAL=4294967296\r\n");
    writeItem(f.root / "home" / "deep.ics", deep);
    writeItem(f.root / "home" / "wrapped.ics", wrapped);
    writeItem(f.root / "home" / "far.ics", farApart);
    const ReminderSnapshot s = f.fetched();
    // Taken after the test's own files are in place, so any difference at the end comes from the
    // refused completions.
    const std::set<std::string> before = namesIn(f.root / "home");
    for (const auto& [id, text, error] : {std::tuple{"home/deep.ics", deep, ReminderError::saveFailed},
                                          std::tuple{"home/wrapped.ics", wrapped, ReminderError::saveFailed},
                                          std::tuple{"home/far.ics", farApart, ReminderError::repeatUnsupported}}) {
        SCOPED_TRACE(id);
        // itemNamed() throws for an item that was not listed, so this line checks the listing as
        // well as the refusal.
        EXPECT_EQ(f.complete(f.itemNamed(s, id)), ReminderFailure::of(error));
        EXPECT_EQ(contentsOf(f.root / id), text);
    }
    EXPECT_EQ(namesIn(f.root / "home"), before) << "no next copy, no temporary file left";
}

TEST(VdirRemindersStore, ARefusedWriteGivesTheWatcherNothingToReport) {
    StoreFixture f;
    writeItem(f.root / "home" / "wrapped.ics",
              "BEGIN:X-WRAPPER\r\nBEGIN:VTODO\r\nUID:wrapped\r\nSUMMARY:Wrapped\r\nEND:VTODO\r\nEND:X-WRAPPER\r\n");
    const ReminderSnapshot s = f.fetched();  // watches the folders
    int notices = 0;
    QObject::connect(f.store.get(), &VdirRemindersStore::filesChanged, [&notices] { ++notices; });
    EXPECT_EQ(f.complete(f.itemNamed(s, "home/wrapped.ics")), ReminderFailure::of(ReminderError::saveFailed));
    // The condition is never true, so the event loop turns for the full 300 ms and a late notice
    // has time to arrive.
    spinUntil([] { return false; }, 300);
    EXPECT_EQ(notices, 0) << "the warning it shows is not cleared by a refresh of its own making";
    // The counterpart: a real write has to be reported, which shows that the silence above was not
    // a watcher that had stopped working.
    EXPECT_EQ(f.complete(f.itemNamed(s, "home/milk.ics")), std::nullopt);
    EXPECT_TRUE(spinUntil([&notices] { return notices > 0; }, 2000)) << "a written file is reported";
}

TEST(VdirRemindersStore, ReplacedFilesKeepTheirModeAndNewOnesGetTheUsualOne) {
    StoreFixture f;
    ::chmod((f.root / "home" / "milk.ics").c_str(), 0640);
    // A recurring item covers both cases in one completion: the original is replaced and a new
    // file is made for the next date. Its mode, 0604, differs from the 0644 that a umask of 022
    // gives.
    writeItem(f.root / "home" / "bins.ics",
              reminderTodo("bins", "Bins", "DUE:20260310T180000Z\r\nRRULE:FREQ=WEEKLY\r\n"));
    ::chmod((f.root / "home" / "bins.ics").c_str(), 0604);
    const ReminderSnapshot s = f.fetched();
    EXPECT_EQ(f.complete(f.itemNamed(s, "home/milk.ics")), std::nullopt);
    EXPECT_EQ(f.complete(f.itemNamed(s, "home/bins.ics")), std::nullopt);
    const auto modeOf = [](const fs::path& path) {
        struct stat info {};
        ::stat(path.c_str(), &info);
        // Drops the file type bits and keeps the permissions with the set-id and sticky bits.
        return info.st_mode & 07777;
    };
    EXPECT_EQ(modeOf(f.root / "home" / "milk.ics"), 0640u);
    EXPECT_EQ(modeOf(f.root / "home" / "bins.ics"), 0604u);
    for (const auto& entry : fs::directory_iterator(f.root / "home")) {
        const std::string name = entry.path().filename().string();
        // Forty characters are a 36-character UUID plus ".ics"; the names written by the fixture
        // and this test are much shorter.
        if (name.size() == 40) {
            EXPECT_EQ(modeOf(entry.path()), newFileMode()) << "the next of the series";
        }
    }
}

TEST(VdirRemindersStore, AReaderNeverSeesAPartialNewFile) {
    StoreFixture f;
    // Shared between the reader thread and the test thread, hence atomic.
    std::atomic<bool> done = false;
    std::atomic<int> partial = 0;
    std::atomic<int> seen = 0;
    std::thread reader([&] {
        while (!done) {
            for (const auto& entry : fs::directory_iterator(f.root / "work" / "errands")) {
                // Files under another extension may be incomplete; the promise covers what a
                // reader of .ics files sees.
                if (entry.path().extension() != ".ics") continue;
                const std::string text = contentsOf(entry.path());
                ++seen;
                // The size check has to come first: for a text shorter than 15 bytes the
                // subtraction would wrap around and compare() would throw inside the thread.
                if (text.size() < 30 || text.compare(text.size() - 15, 15, "END:VCALENDAR\r\n") != 0) ++partial;
            }
        }
    });
    const std::string notes(200000, 'n');  // long enough to take more than one write
    for (int i = 0; i < 40; ++i) {
        std::optional<ReminderResult<ReminderItem>> answer;
        f.store->create(ReminderDraft::make("Task " + std::to_string(i), notes, std::nullopt), "work/errands", {},
                        [&answer](ReminderResult<ReminderItem> r) { answer = r; });
        f.settle();
        ASSERT_TRUE(answer && answer->ok());
    }
    done = true;
    reader.join();
    // Shows that the reader really read files during the run; without it, a reader that never got
    // going would also count no partial ones.
    EXPECT_GT(seen.load(), 40);
    EXPECT_EQ(partial.load(), 0);
}

TEST(VdirRemindersStore, TheChosenFolderMayBeALink) {
    StoreFixture f;
    // The link lies beside the calendar tree, not in it, so it serves only as the chosen root.
    const fs::path link = fs::path(f.temporary.path()) / "linked-calendars";
    fs::create_directory_symlink(f.root, link);
    fs::create_directory_symlink(f.root / "home", f.root / "linked-list");
    f.chosen = link.string();
    EXPECT_EQ(f.store->authorization(), ReminderAuthorization::authorized);
    const ReminderSnapshot s = f.fetched();
    for (const auto& l : s.lists) EXPECT_NE(l.id, "linked-list") << "links inside are still not followed";
    EXPECT_EQ(f.complete(f.itemNamed(s, "home/milk.ics")), std::nullopt);
    EXPECT_TRUE(f.itemNamed(f.fetched(), "home/milk.ics").isCompleted);
}

TEST(VdirRemindersStore, NamesThatAreNotUtf8GiveIdsThatAre) {
    StoreFixture f;
    // The bytes FF and FE cannot occur in UTF-8, yet a Linux file name may hold them.
    const std::string list = "\xff\xfe-list";
    writeItem(f.root / list / "\xff%.ics", reminderTodo("\xfe\xffuid", "Caf\xe9", "DUE;VALUE=DATE:20260310\r\n"));
    const ReminderSnapshot s = f.fetched();
    const ReminderItem* found = nullptr;
    for (const auto& i : s.items)
        if (i.listID == "%FF%FE-list") found = &i;
    ASSERT_TRUE(found);
    // The percent sign itself becomes %25, so an id can be turned back into exactly one name.
    EXPECT_EQ(found->id, "%FF%FE-list/%FF%25.ics");
    // Text is treated differently from names: the stray byte E9 becomes the replacement character
    // U+FFFD, since a title does not have to lead back to a file.
    EXPECT_EQ(found->title, "Caf\xef\xbf\xbd");
    // What Smart Focus and the settings store with them is JSON.
    EXPECT_NO_THROW(nlohmann::json({{"id", found->id}, {"list", found->listID}, {"title", found->title}}).dump());
    // Finding the file again means decoding the id back to the raw bytes.
    EXPECT_EQ(f.complete(*found), std::nullopt);
    EXPECT_NE(contentsOf(f.root / list / "\xff%.ics").find("STATUS:COMPLETED"), std::string::npos);
    // Only the spelling the store itself produces is accepted. Lower-case hex, an encoded slash,
    // needlessly encoded dots and a lone percent sign are refused, so no id can name a parent
    // folder or have a second spelling.
    for (const char* id : {"%FF%FE-list", "%ff%FE-list", "%FF%FE-list%2F", "%2E%2E", "a%2Fb", "%"})
        EXPECT_EQ(VdirFolder::nameOfID(id).has_value(), std::string(id) == "%FF%FE-list") << id;
}
