// The desktop store against the real Evolution Data Server, on a bus of the
// test's own that starts the store's services in a throwaway home. A second
// client plays the other app (GNOME Calendar, Evolution, a sync).
#include <libecal/libecal.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "calendardata/day_calendar.h"
#include "calendardata/ical_events.h"
#include "calendardata/series_next_uid.h"
#include "desktopcalendars/desktop_calendar_store.h"
#include "desktopcalendars/desktop_reminders_store.h"
#include "desktopcalendars/desktop_store_connection.h"
#include "event_loop.h"
#include "log_capture.h"
#include "private_session_bus.h"
#include "reminders/new_reminder_model.h"
#include "reminders/reminders_controller.h"
#include "silent_server.h"
#include "temporary_folder.h"
#include "text_files.h"

using namespace perchlight;

namespace {

// Where D-Bus looks for the files that say how to start a service; the private bus gets this
// folder so that it can start the store's services on demand.
constexpr const char* serviceDirectory = "/usr/share/dbus-1/services";
// The registry's own activation file. Whether it can be read decides if the suite runs or is
// skipped.
constexpr const char* registryService = "/usr/share/dbus-1/services/org.gnome.evolution.dataserver.Sources5.service";

// Drops one GObject reference when the holder goes out of scope, so the early returns of the
// ASSERT macros leak nothing.
template <typename T>
struct Unref {
    void operator()(T* object) const {
        if (object) g_object_unref(object);
    }
};
// Takes over a reference the caller already owns and adds none. Wrap just what a call hands over
// for keeping; a borrowed pointer wrapped here would be released once too often.
template <typename T>
using Ref = std::unique_ptr<T, Unref<T>>;

// A store answer, waited for on the main thread.
template <typename T>
std::optional<T> await(const std::function<void(std::function<void(T)>)>& ask, int milliseconds = 20000) {
    std::optional<T> answer;
    // The answer may come during the call or later from the event loop; both end in the same
    // optional.
    ask([&answer](T value) { answer = std::move(value); });
    // Runs the event loop while waiting, since the replies are delivered through it. An empty
    // result means that no answer came in time, which is different from an answer that carries a
    // failure, so callers check the two apart.
    spinUntil([&] { return answer.has_value(); }, milliseconds);
    return answer;
}

// The process that owns a name on the session bus; 0 when none does.
pid_t ownerOf(const char* name) {
    Ref<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    if (!bus) return 0;
    // Asks the bus itself and not the service, so the question does not start a service that is
    // down. Without an owner the bus answers with an error, the reply is null and the result is 0.
    // That lets a test wait for a killed service to be gone.
    GVariant* reply =
        g_dbus_connection_call_sync(bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                    "GetConnectionUnixProcessID", g_variant_new("(s)", name), G_VARIANT_TYPE("(u)"),
                                    G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    if (!reply) return 0;
    guint32 pid = 0;
    g_variant_get(reply, "(u)", &pid);
    g_variant_unref(reply);
    return static_cast<pid_t>(pid);
}

// Kills a process and the processes it started (a factory's backends), as a
// crash would. False, killing nothing, for an id that is no other process's
// (0 or -1 would signal the test's own process group, or every process).
[[nodiscard]] bool killWithChildren(pid_t parent) {
    if (parent <= 1 || parent == ::getpid()) return false;
    // The children are collected before anything is killed: once the parent is dead they are
    // handed to another process and can no longer be found by its id.
    std::vector<pid_t> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        // Processes are the entries of /proc whose names are all digits; the rest are kernel
        // files.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        // A process may end while its stat is read: its text is then empty.
        const std::string text = readText((entry.path() / "stat").string());
        // The stat line reads "id (name) state parent ...", and the name may itself hold spaces
        // and brackets. Reading on from the last closing bracket is therefore the reliable way:
        // "412 (a (b) c) S 400" leaves "S 400", with 400 as the parent.
        const auto close = text.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(text.substr(close + 2));
        char state = 0;
        pid_t ppid = 0;
        rest >> state >> ppid;
        if (ppid == parent) children.push_back(static_cast<pid_t>(std::stoi(name)));
    }
    // SIGKILL cannot be caught, so the service gets no chance to tidy up or to say goodbye to its
    // clients.
    kill(parent, SIGKILL);
    for (pid_t child : children)
        if (child > 1) kill(child, SIGKILL);
    return true;
}

// Starts the connection and runs the event loop until it has left the connecting state. After 30
// seconds it returns whatever state it finds, connecting included, so callers compare the result
// with the one they need.
DesktopStoreState settledState(DesktopStoreConnection& connection) {
    connection.start();
    spinUntil([&] { return connection.state() != DesktopStoreState::connecting; }, 30000);
    return connection.state();
}

// Covers two ways of having no store: a bus address that leads nowhere, and a working bus without
// the services. Both must end in unavailable instead of hanging in connecting.
TEST(DesktopStoreAbsent, AStoreThatCannotBeReachedIsUnavailable) {
    ensureCoreApplication();
    // No bus at all, then a bus on which nothing provides the store.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/perchlight-bus", 1);
    {
        DesktopStoreConnection connection;
        EXPECT_EQ(settledState(connection), DesktopStoreState::unavailable);
    }
    // Made without an activation folder, so this bus has no service to start when the registry is
    // asked for.
    PrivateSessionBus empty;
    if (empty.address().empty()) GTEST_SKIP() << "dbus-daemon is not available";
    setenv("DBUS_SESSION_BUS_ADDRESS", empty.address().c_str(), 1);
    // The two stores share this connection and are built before it has settled, so what they say
    // about access afterwards has to follow its state.
    auto connection = std::make_shared<DesktopStoreConnection>();
    DesktopRemindersStore reminders({connection, {}, {}, 15});
    DesktopCalendarStore calendar({connection, {}, {}, 15});
    EXPECT_EQ(settledState(*connection), DesktopStoreState::unavailable);
    // An unreachable store is shown as restricted access, for reminders and calendars alike.
    EXPECT_EQ(reminders.authorization(), ReminderAuthorization::restricted);
    EXPECT_EQ(calendar.authorization(), CalendarAuthorization::restricted);
    // Asking for access to an unreachable store is answered, not refused: the call succeeds and
    // its value says restricted. The outer optional covers the case that no answer came at all.
    const auto access =
        await<ReminderResult<ReminderAuthorization>>([&](auto reply) { reminders.requestAccess(std::move(reply)); });
    ASSERT_TRUE(access && access->ok());
    EXPECT_EQ(access->value(), ReminderAuthorization::restricted);
    // The private bus ends with this test, so its address must not stay behind for the next ones.
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

// Saves and restores one environment variable.
class SavedVariable {
public:
    // Keeps the pointer to the name, not a copy, so the name must outlive the object; the uses
    // here pass string literals.
    explicit SavedVariable(const char* name) : name_(name) {
        // The value is copied at once, because a later setenv may overwrite or free the text
        // getenv returned.
        if (const char* value = std::getenv(name)) value_ = value;
    }
    // A variable that was not set before is removed again, not left as an empty text: programs can
    // tell the two apart.
    ~SavedVariable() {
        if (value_) setenv(name_, value_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    // Empty when the variable was not set at the start, which differs from a variable set to an
    // empty text.
    std::optional<std::string> value_;
};

TEST(DesktopStoreAbsent, WithoutASessionBusNoneIsLaunchedAndTheStoreIsUnavailableAtOnce) {
    ensureCoreApplication();
    // The four variables this test changes; they are put back on each way out, a failed assertion
    // included.
    SavedVariable address("DBUS_SESSION_BUS_ADDRESS"), runtime("XDG_RUNTIME_DIR"), path("PATH"), display("DISPLAY");
    // A dbus-launch of our own tells whether GLib tried to launch a bus.
    TemporaryFolder folder;
    const std::string marker = folder.path() + "/launched";
    const std::string launcher = folder.path() + "/dbus-launch";
    // The stream is a temporary, so the script is written and closed by the end of this statement,
    // before anything could run it. It leaves the marker file and then fails, so even a launch
    // that was tried gives no bus.
    std::ofstream(launcher) << "#!/bin/sh\ntouch '" << marker << "'\nexit 1\n";
    // Without the execute bit the script could not be started, and the missing marker would prove
    // nothing.
    chmod(launcher.c_str(), 0700);
    // GLib also looks for a socket named bus in the runtime folder; an empty folder makes sure it
    // finds none there.
    std::filesystem::create_directory(folder.path() + "/runtime");
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    setenv("XDG_RUNTIME_DIR", (folder.path() + "/runtime").c_str(), 1);
    // The test's folder comes first, so its dbus-launch is found ahead of one installed on the
    // system.
    setenv("PATH", (folder.path() + ":/usr/bin:/bin").c_str(), 1);
    setenv("DISPLAY", ":99", 1);  // GLib launches a bus only for an X display

    DesktopStoreConnection connection;
    connection.start();
    // Two seconds, against the 30 that settledState allows: the connection has to find out at once
    // that there is no bus.
    EXPECT_TRUE(spinUntil([&] { return connection.state() != DesktopStoreState::connecting; }, 2000));
    EXPECT_EQ(connection.state(), DesktopStoreState::unavailable);
    EXPECT_FALSE(std::filesystem::exists(marker)) << "a session bus was launched";
}

// Everything one store start serves.
struct DesktopStoreEnvironment {
    // Members are destroyed from the last to the first, so the order matters: the other app's
    // registry, the stores and the connection go while the bus still runs, the bus goes next, and
    // the folder its services write to goes last.
    TemporaryFolder home;
    std::unique_ptr<PrivateSessionBus> bus;
    std::shared_ptr<DesktopStoreConnection> connection;
    std::unique_ptr<DesktopRemindersStore> reminders;
    std::unique_ptr<DesktopCalendarStore> calendar;
    Ref<ESourceRegistry> otherRegistry;  // the other app's
    // Counts the reminders store's change signals. It goes on counting through the suite, so a
    // test notes the number first and waits for it to grow.
    int changes = 0;
};

// Starting the services is slow, so one environment serves the whole suite. The tests therefore
// share its lists and calendars and see what earlier ones left, which is why they use uids and
// titles of their own and clean up the sources they add. A machine without the services skips the
// suite; one that has them but cannot start them fails it.
class DesktopStoreTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ensureCoreApplication();
        if (access(registryService, R_OK) != 0) {
            skipReason = "evolution-data-server is not installed";
            return;
        }
        // Filled here and handed to the suite at the end. Each early return leaves the suite's
        // environment null, which SetUp turns into a skip or a failure.
        auto made = std::make_unique<DesktopStoreEnvironment>();
        const std::string home = made->home.path();
        const char* path = std::getenv("PATH");
        // The second part is the environment of the services the bus starts. The home and the XDG
        // folders all lie in the temporary folder and the settings stay in memory, so the services
        // neither read nor change the calendars of the person running the tests.
        made->bus = std::make_unique<PrivateSessionBus>(PrivateSessionBus::Activation{
            serviceDirectory,
            {"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config", "XDG_DATA_HOME=" + home + "/.local/share",
             "XDG_CACHE_HOME=" + home + "/.cache", "XDG_RUNTIME_DIR=" + home, "GSETTINGS_BACKEND=memory",
             "LANG=C.UTF-8", std::string("PATH=") + (path ? path : "/usr/bin:/bin")}});
        if (made->bus->address().empty()) {
            skipReason = "dbus-daemon is not available";
            return;
        }
        // Set before the first client is made: the app's connection and the other app's registry
        // both find the bus through this variable.
        setenv("DBUS_SESSION_BUS_ADDRESS", made->bus->address().c_str(), 1);
        made->connection = std::make_shared<DesktopStoreConnection>();
        // The registry's file was found above, so a store that does not come up is a failure here
        // and not a reason to skip.
        if (settledState(*made->connection) != DesktopStoreState::connected) {
            failure = "the desktop store is installed but did not start";
            return;
        }
        // Both stores use the one connection and take Berlin as the user's zone, on which the
        // expected midnights of all-day items rest.
        made->reminders = std::make_unique<DesktopRemindersStore>(
            DesktopRemindersStore::Options{made->connection, [] { return std::string("Europe/Berlin"); }, {}, 15});
        made->calendar = std::make_unique<DesktopCalendarStore>(
            DesktopCalendarStore::Options{made->connection, [] { return std::string("Europe/Berlin"); }, {}, 15});
        // The unique pointer is moved away below, but the object stays where it is, so the
        // signal's handler keeps this plain pointer to it.
        DesktopStoreEnvironment* raw = made.get();
        QObject::connect(made->reminders.get(), &DesktopRemindersStore::storeChanged, [raw] { ++raw->changes; });
        // A registry client of its own, so what the tests do as the other app goes through the
        // services and not through the app's connection. If it cannot be made it is null, and
        // SetUp skips.
        made->otherRegistry.reset(e_source_registry_new_sync(nullptr, nullptr));
        environment = std::move(made);
    }
    static void TearDownTestSuite() {
        // Lets the stores, the connection and the bus go first, then removes the address that led
        // to them.
        environment.reset();
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    void SetUp() override {
        // The failure is looked at first. It too leaves the environment null, so in the other
        // order a store that did not start would pass as skipped.
        if (!failure.empty()) FAIL() << failure;
        if (!environment || !environment->otherRegistry) GTEST_SKIP() << skipReason;
    }

    DesktopRemindersStore& reminders() { return *environment->reminders; }

    // Reads the lists and to-dos as the card does. If the read fails or gives no answer, the test
    // is marked as failed and goes on with an empty snapshot, so a later lookup finds nothing
    // instead of reading a missing value.
    ReminderSnapshot snapshot() {
        const auto answer = await<ReminderResult<ReminderSnapshot>>([&](auto reply) { reminders().fetch(reply); });
        EXPECT_TRUE(answer && answer->ok());
        return answer && answer->ok() ? answer->value() : ReminderSnapshot{};
    }

    // Returns a copy of the first item with this title, open or completed, or nothing. The
    // snapshot may be a temporary, as in most calls here, so a reference into it would not last.
    static std::optional<ReminderItem> itemTitled(const ReminderSnapshot& snapshot, const std::string& title) {
        for (const ReminderItem& item : snapshot.items)
            if (item.title == title) return item;
        return std::nullopt;
    }

    // The other app's client of a source.
    Ref<ECalClient> otherClient(const char* uid, ECalClientSourceType type) {
        // The registry may not know a source yet right after it was committed. The result is then
        // null, and tests that have just added a source ask again until it is there.
        Ref<ESource> source(e_source_registry_ref_source(environment->otherRegistry.get(), uid));
        if (!source) return nullptr;
        // The -1 tells the library not to wait for the backend to connect to its data. A failed
        // open gives a null client.
        return Ref<ECalClient>(E_CAL_CLIENT(e_cal_client_connect_sync(source.get(), type, -1, nullptr, nullptr)));
    }
    static std::string otherCreates(ECalClient* client, const std::string& text) {
        // Plays the other app adding an object from its iCalendar text. It returns the uid the
        // store reports, and the tests go on with that one and not with the uid they wrote. A
        // failure marks the test and gives an empty uid.
        Ref<ICalComponent> component(i_cal_component_new_from_string(text.c_str()));
        gchar* uid = nullptr;
        GError* error = nullptr;
        const bool created =
            e_cal_client_create_object_sync(client, component.get(), E_CAL_OPERATION_FLAG_NONE, &uid, nullptr, &error);
        EXPECT_TRUE(created) << (error ? error->message : "");
        g_clear_error(&error);
        // Copied before the library's text is freed; a failed call may leave it null.
        std::string made = uid ? uid : "";
        g_free(uid);
        return made;
    }
    static std::string otherReads(ECalClient* client, const std::string& uid) {
        ICalComponent* found = nullptr;
        // An object that is not there reads as empty text, so a search for one of its lines fails
        // without a special case.
        if (!e_cal_client_get_object_sync(client, uid.c_str(), nullptr, &found, nullptr, nullptr)) return {};
        Ref<ICalComponent> component(found);
        // This call returns text that the caller owns, hence the copy and the g_free.
        gchar* text = i_cal_component_as_ical_string(component.get());
        std::string read = text ? text : "";
        g_free(text);
        return read;
    }

    // Set by SetUpTestSuite, and at most one of the three ends up filled on a usual run: the
    // environment when the store runs, skipReason when something is not installed, failure when
    // the store is installed but did not start.
    static inline std::unique_ptr<DesktopStoreEnvironment> environment;
    static inline std::string skipReason;
    static inline std::string failure;
};

// The store's threads show their store and job: its loop, its two queues,
// and none of the threads Evolution Data Server's libraries started from the
// loop under the loop's name. First of the suite: no other connection yet.
TEST_F(DesktopStoreTest, TheStoresThreadsShowTheirStoreAndJob) {
    (void)snapshot();
    std::map<std::string, int> names;
    // Linux lists each thread of the process as a folder here, with the thread's name in its comm
    // file.
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        // The kernel ends the name with a line break, which has to go before names are compared.
        std::string name = readText((task.path() / "comm").string());
        while (!name.empty() && name.back() == '\n') name.pop_back();
        ++names[name];
    }
    std::string shown;
    for (const auto& [name, count] : names) shown += name + " x" + std::to_string(count) + ", ";
    // Exactly one of each: a new thread takes over the name of the thread that started it, so a
    // second one would be a library's thread running under the store's name.
    EXPECT_EQ(names["pl-eds-loop"], 1) << shown;
    EXPECT_EQ(names["pl-eds-rem"], 1) << shown;
    EXPECT_EQ(names["pl-eds-cal"], 1) << shown;
    // This name is 15 characters long, the most Linux keeps of a thread name.
    EXPECT_EQ(names.count("pl-desktop-cale"), 0u) << shown;
}

TEST_F(DesktopStoreTest, AToDoAnotherAppCreatedShowsInTheSnapshot) {
    Ref<ECalClient> other = otherClient("system-task-list", E_CAL_CLIENT_SOURCE_TYPE_TASKS);
    ASSERT_TRUE(other);
    // The due date is a plain day without a time, which is what makes the reminder an all-day one
    // below.
    const std::string uid = otherCreates(other.get(),
                                         "BEGIN:VTODO\r\nUID:milk-1\r\nSUMMARY:Buy milk\r\n"
                                         "DUE;VALUE=DATE:20261220\r\nEND:VTODO\r\n");
    const ReminderSnapshot read = snapshot();
    ASSERT_FALSE(read.lists.empty());
    EXPECT_EQ(read.defaultListID, "system-task-list");
    const auto milk = itemTitled(read, "Buy milk");
    ASSERT_TRUE(milk);
    // The reminder's id is the list's uid, a slash and the to-do's uid. Several tests below cut it
    // at that slash to get back to the object in the store.
    EXPECT_EQ(milk->id, "system-task-list/" + uid);
    EXPECT_EQ(milk->listID, "system-task-list");
    ASSERT_TRUE(milk->due);
    EXPECT_TRUE(milk->due->isAllDay);
}

TEST_F(DesktopStoreTest, ACompletionIsSeenByTheOtherAppWithTheRestUnchanged) {
    Ref<ECalClient> other = otherClient("system-task-list", E_CAL_CLIENT_SOURCE_TYPE_TASKS);
    ASSERT_TRUE(other);
    const std::string uid =
        otherCreates(other.get(),
                     "BEGIN:VTODO\r\nUID:call-1\r\nSUMMARY:Call Anna\r\nDESCRIPTION:About the trip\r\n"
                     "CATEGORIES:work,home\r\nX-OTHER-APP:kept\r\nPRIORITY:1\r\nEND:VTODO\r\n");
    // Read back from the store instead of taken from the text above, because the store may write
    // some lines in a form of its own; what has to survive is that form.
    const std::string before = otherReads(other.get(), uid);
    const auto call = itemTitled(snapshot(), "Call Anna");
    ASSERT_TRUE(call);
    // Completes with the item exactly as the snapshot gave it, the way the card does.
    const auto outcome =
        await<ReminderOutcome>([&](auto reply) { reminders().complete(*call, ReminderCancellation(), reply); });
    ASSERT_TRUE(outcome);
    // The outer optional says that an answer came; the inner one holds a failure, so an empty
    // inner one is success. The completions below are checked in the same way.
    EXPECT_FALSE(outcome->has_value()) << (*outcome)->description;

    const std::string seen = otherReads(other.get(), uid);
    EXPECT_NE(seen.find("STATUS:COMPLETED"), std::string::npos) << seen;
    EXPECT_NE(seen.find("PERCENT-COMPLETE:100"), std::string::npos);
    // Every line the other app wrote comes back as it wrote it.
    for (const char* kept : {"SUMMARY:Call Anna", "DESCRIPTION:About the trip", "CATEGORIES:work,home",
                             "X-OTHER-APP:kept", "PRIORITY:1"}) {
        if (before.find(kept) == std::string::npos) continue;  // the store's own form, not ours to keep
        EXPECT_NE(seen.find(kept), std::string::npos) << kept << " in\n" << seen;
    }
    // The loop above passes over lines that were not there before. This makes sure that at least
    // the foreign property was there, so that its survival was really tested.
    EXPECT_NE(before.find("X-OTHER-APP:kept"), std::string::npos) << before;
    const auto after = itemTitled(snapshot(), "Call Anna");
    ASSERT_TRUE(after);
    EXPECT_TRUE(after->isCompleted);
}

// Completing one step of a series completes the to-do it was asked for and adds another for the
// next step, with an id of its own: due on December 10 and weekly, it goes on at December 17.
TEST_F(DesktopStoreTest, ARepeatingToDoGoesOnAsANewOneAtItsNextDue) {
    Ref<ECalClient> other = otherClient("system-task-list", E_CAL_CLIENT_SOURCE_TYPE_TASKS);
    ASSERT_TRUE(other);
    const std::string uid = otherCreates(other.get(),
                                         "BEGIN:VTODO\r\nUID:bins-1\r\nSUMMARY:Put the bins out\r\n"
                                         "DUE;VALUE=DATE:20261210\r\nRRULE:FREQ=WEEKLY\r\nEND:VTODO\r\n");
    const auto bins = itemTitled(snapshot(), "Put the bins out");
    ASSERT_TRUE(bins);
    const auto outcome =
        await<ReminderOutcome>([&](auto reply) { reminders().complete(*bins, ReminderCancellation(), reply); });
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(outcome->has_value()) << (*outcome)->description;

    // The completed one stays in the list under its old uid.
    EXPECT_NE(otherReads(other.get(), uid).find("STATUS:COMPLETED"), std::string::npos);
    int open = 0;
    for (const ReminderItem& item : snapshot().items) {
        if (item.title != "Put the bins out" || item.isCompleted) continue;
        ++open;
        EXPECT_NE(item.id, bins->id);
        ASSERT_TRUE(item.due);
        // An all-day due is the day's first moment in the user's zone, here midnight in Berlin on
        // the 17th.
        EXPECT_EQ(item.due->date, DayCalendar::inZone("Europe/Berlin").startOfDay(CivilDay{2026, 12, 17}));
    }
    // Exactly one open to-do: none would mean that the series ended, two that it was continued
    // twice.
    EXPECT_EQ(open, 1);
}

// A completion cut off after it made the next copy (the service died, or
// answered that the copy failed when it was made): the list shows the series
// once meanwhile, and trying again keeps that copy, as another app may have
// edited it, instead of adding one. A copy an earlier version named after
// the due moment is found too, in the zone it was made in.
TEST_F(DesktopStoreTest, ACompletionCutOffAfterItsCopyIsFinishedOnceWhenTriedAgain) {
    Ref<ECalClient> other = otherClient("system-task-list", E_CAL_CLIENT_SOURCE_TYPE_TASKS);
    ASSERT_TRUE(other);
    // Runs once for each way of naming the copy, with a uid and a title of its own so that the
    // first round's to-dos do not count in the second.
    for (const bool earlierName : {false, true}) {
        SCOPED_TRACE(earlierName ? "named the earlier way" : "named after the occurrence as written");
        const std::string uid = earlierName ? "orchid-cutoff-2" : "orchid-cutoff-1";
        const std::string title = earlierName ? "Feed the fern" : "Feed the orchid";
        const std::string series = "BEGIN:VTODO\r\nUID:" + uid + "\r\nSUMMARY:" + title +
                                   "\r\nDUE;VALUE=DATE:20261210\r\nRRULE:FREQ=WEEKLY;COUNT=3\r\nEND:VTODO\r\n";
        otherCreates(other.get(), series);
        const auto orchid = itemTitled(snapshot(), title);
        ASSERT_TRUE(orchid && orchid->due);
        // Builds the uid the store would give the copy, from the series' uid and either the due
        // instant or the occurrence as the text writes it. The store has to arrive at the same uid
        // to know the copy again.
        const std::string copyUID =
            earlierName ? seriesNextUIDOfDue(uid, orchid->due->date) : seriesNextUID(uid, seriesOccurrenceText(series));
        // Puts the half-finished state in place by hand: the series is still open and its next
        // step already exists, due a week later with two of the three repeats left. The
        // description marks it as edited by someone else.
        otherCreates(other.get(), "BEGIN:VTODO\r\nUID:" + copyUID + "\r\nSUMMARY:" + title +
                                      "\r\nDESCRIPTION:Edited elsewhere\r\nDUE;VALUE=DATE:20261217\r\n"
                                      "RRULE:FREQ=WEEKLY;COUNT=2\r\nEND:VTODO\r\n");
        // Takes a new snapshot at each call, so the same question can be asked before and after
        // the completion.
        const auto openOnes = [&] {
            std::vector<ReminderItem> open;
            for (const ReminderItem& item : snapshot().items)
                if (item.title == title && !item.isCompleted) open.push_back(item);
            return open;
        };
        // The store holds two open to-dos now, but the list shows the one due first and hides its
        // copy, which would look like a double.
        const auto meanwhile = openOnes();
        ASSERT_EQ(meanwhile.size(), 1u);
        EXPECT_EQ(meanwhile.front().id, orchid->id);

        const auto outcome =
            await<ReminderOutcome>([&](auto reply) { reminders().complete(*orchid, ReminderCancellation(), reply); });
        ASSERT_TRUE(outcome);
        EXPECT_FALSE(outcome->has_value()) << (*outcome)->description;
        EXPECT_NE(otherReads(other.get(), uid).find("STATUS:COMPLETED"), std::string::npos);
        const auto after = openOnes();
        ASSERT_EQ(after.size(), 1u);
        // The part up to the slash is the list's uid, so this is the id of the copy made above: no
        // third to-do has been added.
        EXPECT_EQ(after.front().id, orchid->id.substr(0, orchid->id.find('/') + 1) + copyUID);
        const std::string copy = otherReads(other.get(), copyUID);
        // A copy made afresh or counted down once more would not have both this count and the
        // edited description.
        EXPECT_NE(copy.find("COUNT=2"), std::string::npos);
        EXPECT_NE(copy.find("Edited elsewhere"), std::string::npos) << "the copy is kept as it stands";
    }
}

// TZIDs the system's zone files know but the app's zone tables do not, with
// and without a moved occurrence whose RECURRENCE-ID is in UTC: completed,
// or refused as a repeat that cannot be continued, promptly; never waited on.
TEST_F(DesktopStoreTest, ASeriesInAZoneOnlyLibicalKnowsCompletesOrIsRefusedPromptly) {
    Ref<ECalClient> other = otherClient("system-task-list", E_CAL_CLIENT_SOURCE_TYPE_TASKS);
    ASSERT_TRUE(other);
    int made = 0;
    // Counts the cases that got as far as completing. Both continue statements below leave a case
    // out, so without this the test could pass having tried nothing.
    int tried = 0;
    for (const std::string zone :
         {"localtime", "posixrules", "posix/Europe/Berlin", "right/Europe/Berlin", "Europe//Berlin", "Europe/./Berlin"})
        for (const bool moved : {false, true}) {
            SCOPED_TRACE(zone + (moved ? " with a moved occurrence" : ""));
            // The number grows with each attempt, even one the store then refuses, so no two cases
            // share a uid or a title.
            const std::string uid = "zone-" + std::to_string(made++);
            const std::string title = "Zone series " + uid;
            GError* error = nullptr;
            Ref<ICalComponent> master(i_cal_component_new_from_string(
                ("BEGIN:VTODO\r\nUID:" + uid + "\r\nSUMMARY:" + title + "\r\nDUE;TZID=" + zone +
                 ":20261210T090000\r\nRRULE:FREQ=DAILY;COUNT=3\r\nEND:VTODO\r\n")
                    .c_str()));
            gchar* createdUID = nullptr;
            // Called directly and not through otherCreates, which would mark the test as failed: a
            // refusal is a permitted outcome here.
            if (!e_cal_client_create_object_sync(other.get(), master.get(), E_CAL_OPERATION_FLAG_NONE, &createdUID,
                                                 nullptr, &error)) {
                // Not a TZID the store holds.
                g_clear_error(&error);
                continue;
            }
            g_free(createdUID);
            if (moved) {
                // Moves the second occurrence, due daily at 09:00 in the zone, to 11:00. Its
                // RECURRENCE-ID is written in UTC: 08:00 is 09:00 on Berlin's winter clock. The
                // completion has to match the two across the zones.
                Ref<ICalComponent> override(i_cal_component_new_from_string(
                    ("BEGIN:VTODO\r\nUID:" + uid + "\r\nSUMMARY:" + title +
                     "\r\nRECURRENCE-ID:20261211T080000Z\r\nDUE;TZID=" + zone + ":20261211T110000\r\nEND:VTODO\r\n")
                        .c_str()));
                e_cal_client_modify_object_sync(other.get(), override.get(), E_CAL_OBJ_MOD_THIS,
                                                E_CAL_OPERATION_FLAG_NONE, nullptr, nullptr);
            }
            const auto item = itemTitled(snapshot(), title);
            if (!item) continue;  // not shown: its DUE is not one the store resolves
            ++tried;
            const auto began = std::chrono::steady_clock::now();
            // Waits five seconds and not the usual twenty, so a completion that hangs shows up as
            // a missing answer.
            const auto outcome = await<ReminderOutcome>(
                [&](auto reply) { reminders().complete(*item, ReminderCancellation(), reply); }, 5000);
            const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
            ASSERT_TRUE(outcome) << "no answer";
            // Well under a second alone; a loaded machine stays far below
            // the wait, which a completion working through libical's whole
            // zone from its first onset would outlast.
            EXPECT_LT(took, 3.0);
            // Saying that the repeat cannot be continued is an accepted answer for these zones;
            // another failure is not.
            if (outcome->has_value()) {
                EXPECT_EQ((*outcome)->error, ReminderError::repeatUnsupported);
            }
        }
    // The store holds these TZIDs: the cases ran.
    EXPECT_GT(tried, 0);
}

// Two series whose next step is not the rule's plain next one: the first has an extra date before
// it, the second a step too far away to work out.
TEST_F(DesktopStoreTest, ASeriesGoesOnAtAnRdateBeforeItsRulesNextAndARuleItCannotStepSaysSo) {
    Ref<ECalClient> other = otherClient("system-task-list", E_CAL_CLIENT_SOURCE_TYPE_TASKS);
    ASSERT_TRUE(other);
    // The rule's next step after December 10 would be the 17th, but the RDATE adds the 12th, which
    // comes first.
    const std::string uid = otherCreates(other.get(),
                                         "BEGIN:VTODO\r\nUID:plants-1\r\nSUMMARY:Water the plants\r\n"
                                         "DUE;VALUE=DATE:20261210\r\nRRULE:FREQ=WEEKLY;COUNT=3\r\n"
                                         "RDATE;VALUE=DATE:20261212\r\nEND:VTODO\r\n");
    // A step of 600 years would put the next one in 2626.
    otherCreates(other.get(),
                 "BEGIN:VTODO\r\nUID:far-1\r\nSUMMARY:Far apart\r\nDUE;VALUE=DATE:20261210\r\n"
                 "RRULE:FREQ=YEARLY;INTERVAL=600\r\nEND:VTODO\r\n");
    const auto plants = itemTitled(snapshot(), "Water the plants");
    ASSERT_TRUE(plants);
    const auto outcome =
        await<ReminderOutcome>([&](auto reply) { reminders().complete(*plants, ReminderCancellation(), reply); });
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(outcome->has_value()) << (*outcome)->description;
    const std::string done = otherReads(other.get(), uid);
    EXPECT_NE(done.find("STATUS:COMPLETED"), std::string::npos) << done;
    EXPECT_EQ(done.find("RDATE"), std::string::npos) << "the 12th lives on in the next one alone";
    int open = 0;
    for (const ReminderItem& item : snapshot().items) {
        if (item.title != "Water the plants" || item.isCompleted) continue;
        ++open;
        ASSERT_TRUE(item.due);
        EXPECT_EQ(item.due->date, DayCalendar::inZone("Europe/Berlin").startOfDay(CivilDay{2026, 12, 12}));
    }
    EXPECT_EQ(open, 1);

    const auto far = itemTitled(snapshot(), "Far apart");
    ASSERT_TRUE(far);
    const auto refused =
        await<ReminderOutcome>([&](auto reply) { reminders().complete(*far, ReminderCancellation(), reply); });
    ASSERT_TRUE(refused);
    // The whole failure is compared, so the reason given must be exactly that the repeat is not
    // supported.
    EXPECT_EQ(*refused, ReminderFailure::of(ReminderError::repeatUnsupported));
}

// Follows a series of four weeks, from December 14 on, of which two occurrences were changed apart
// from the rest. Completing the first week has to divide these between the completed to-do and the
// new one: what belongs to the first week stays, the later move goes along.
TEST_F(DesktopStoreTest, CompletingHandsTheLaterMovedOccurrencesOnWithTheRestOfTheSeries) {
    Ref<ECalClient> other = otherClient("system-task-list", E_CAL_CLIENT_SOURCE_TYPE_TASKS);
    ASSERT_TRUE(other);
    const std::string uid =
        otherCreates(other.get(),
                     "BEGIN:VTODO\r\nUID:report-1\r\nSUMMARY:Weekly report\r\nDTSTART;VALUE=DATE:20261214\r\n"
                     "DUE;VALUE=DATE:20261215\r\nRRULE:FREQ=WEEKLY;COUNT=4\r\nEND:VTODO\r\n");
    // The other app moved the second week and noted something on the first.
    for (const char* moved :
         {"BEGIN:VTODO\r\nUID:report-1\r\nSUMMARY:Weekly report (moved)\r\nRECURRENCE-ID;VALUE=DATE:20261221\r\n"
          "DTSTART;VALUE=DATE:20261222\r\nDUE;VALUE=DATE:20261223\r\nEND:VTODO\r\n",
          "BEGIN:VTODO\r\nUID:report-1\r\nSUMMARY:Weekly report\r\nDESCRIPTION:First week\r\n"
          "RECURRENCE-ID;VALUE=DATE:20261214\r\nDTSTART;VALUE=DATE:20261214\r\nDUE;VALUE=DATE:20261215\r\n"
          "END:VTODO\r\n"}) {
        // Each text is stored as a change to a single occurrence, the one its RECURRENCE-ID names,
        // and leaves the series itself alone.
        Ref<ICalComponent> component(i_cal_component_new_from_string(moved));
        ASSERT_TRUE(e_cal_client_modify_object_sync(other.get(), component.get(), E_CAL_OBJ_MOD_THIS,
                                                    E_CAL_OPERATION_FLAG_NONE, nullptr, nullptr));
    }
    // The other app's view of a series: its parts' texts by RECURRENCE-ID
    // (empty for the master).
    const auto seriesOf = [&](const std::string& id) {
        std::map<std::string, std::string> parts;
        GSList* found = nullptr;
        // A uid the store does not know gives an empty map, so the size checks below fail and
        // nothing is looked up in vain.
        if (!e_cal_client_get_objects_for_uid_sync(other.get(), id.c_str(), &found, nullptr, nullptr)) return parts;
        for (GSList* at = found; at; at = at->next) {
            auto* part = static_cast<ECalComponent*>(at->data);
            // Null for the series itself, which is kept under the empty key. An all-day occurrence
            // has its plain date as the key, such as "20261221".
            gchar* rid = e_cal_component_get_recurid_as_string(part);
            gchar* text = e_cal_component_get_as_string(part);
            parts[rid ? rid : ""] = text ? text : "";
            g_free(rid);
            g_free(text);
        }
        // Frees the list and drops the reference held on each part in it.
        g_slist_free_full(found, g_object_unref);
        return parts;
    };
    // The series itself and its two changed occurrences. Checked before completing, so that what
    // is missing later is known to have been moved and not lost earlier.
    ASSERT_EQ(seriesOf(uid).size(), 3u);

    const auto report = itemTitled(snapshot(), "Weekly report");
    ASSERT_TRUE(report);
    const auto outcome =
        await<ReminderOutcome>([&](auto reply) { reminders().complete(*report, ReminderCancellation(), reply); });
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(outcome->has_value()) << (*outcome)->description;

    // The completed series keeps its first week, completed, and lets the
    // moved one go.
    const auto completed = seriesOf(uid);
    // The series and its first week. The occurrence of the 21st has left for the new to-do, where
    // it must not be doubled.
    ASSERT_EQ(completed.size(), 2u);
    ASSERT_TRUE(completed.count(""));
    EXPECT_NE(completed.at("").find("STATUS:COMPLETED"), std::string::npos) << completed.at("");
    ASSERT_TRUE(completed.count("20261214")) << completed.begin()->first;
    EXPECT_NE(completed.at("20261214").find("STATUS:COMPLETED"), std::string::npos) << completed.at("20261214");
    EXPECT_NE(completed.at("20261214").find("First week"), std::string::npos);

    // The rest of the series: three weeks from Dec 21, the moved one where
    // the other app put it.
    std::optional<ReminderItem> copy;
    for (const ReminderItem& item : snapshot().items)
        if (item.title == "Weekly report" && !item.isCompleted) copy = item;
    ASSERT_TRUE(copy);
    ASSERT_TRUE(copy->due);
    // The copy starts on the 21st, and a due is one day after its start as in the first week,
    // which makes the 22nd. The moved occurrence with its due on the 23rd is a separate part.
    EXPECT_EQ(copy->due->date, DayCalendar::inZone("Europe/Berlin").startOfDay(CivilDay{2026, 12, 22}));
    // What follows the slash is the to-do's uid, by which the other app asks for it.
    const std::string copyUID = copy->id.substr(copy->id.find('/') + 1);
    EXPECT_NE(copyUID, uid);
    const auto rest = seriesOf(copyUID);
    ASSERT_EQ(rest.size(), 2u);
    ASSERT_TRUE(rest.count(""));
    // One of the four weeks is done, so three remain.
    EXPECT_NE(rest.at("").find("COUNT=3"), std::string::npos) << rest.at("");
    ASSERT_TRUE(rest.count("20261221"));
    EXPECT_NE(rest.at("20261221").find("Weekly report (moved)"), std::string::npos) << rest.at("20261221");
    EXPECT_NE(rest.at("20261221").find("20261223"), std::string::npos);
    // The moved occurrence has to carry the new uid; with the old one it would still belong to the
    // completed series.
    EXPECT_NE(rest.at("20261221").find("UID:" + copyUID), std::string::npos);
}

// Follows a list from its creation in the other app to its disabling there, with a reminder saved
// to it in between. The app keeps no list of its own here: both changes have to reach it through
// the registry.
TEST_F(DesktopStoreTest, ANewReminderLandsInTheChosenListAndADisabledListLeaves) {
    // The other app adds a list of its own.
    Ref<ESource> errands(e_source_new(nullptr, nullptr, nullptr));
    // Made without a uid, so the library gives it one; it is read back further down.
    e_source_set_display_name(errands.get(), "Errands");
    e_source_set_parent(errands.get(), "local-stub");
    auto* extension =
        static_cast<ESourceTaskList*>(e_source_get_extension(errands.get(), E_SOURCE_EXTENSION_TASK_LIST));
    // The backend decides who stores the list. The local one keeps it in files, so no account or
    // network is needed.
    e_source_backend_set_backend_name(E_SOURCE_BACKEND(extension), "local");
    e_source_selectable_set_color(E_SOURCE_SELECTABLE(extension), "#ff8000");
    ASSERT_TRUE(
        e_source_registry_commit_source_sync(environment->otherRegistry.get(), errands.get(), nullptr, nullptr));
    const std::string listID = e_source_get_uid(errands.get());
    // Tells whether a snapshot offers the new list, looked up by id because a title need not be
    // unique.
    const auto listed = [&](const ReminderSnapshot& read) {
        for (const ReminderList& list : read.lists)
            if (list.id == listID) return true;
        return false;
    };
    // The app's connection hears of the new source a little after the commit returns, so the
    // snapshot is taken again until the list shows up.
    ASSERT_TRUE(spinUntil([&] { return listed(snapshot()); }, 10000));

    ReminderDraft stamps = ReminderDraft::make("Stamps", "Ten of them", std::nullopt);
    // The draft's own id is what lets a second attempt be known as the same reminder, so it is
    // fixed here and used for both.
    stamps.id = "5C0FFEE0-1111-4222-8333-944445555666";
    const auto created = await<ReminderResult<ReminderItem>>(
        [&](auto reply) { reminders().create(stamps, listID, ReminderCancellation(), reply); });
    ASSERT_TRUE(created && created->ok()) << (created ? created->failure().description : "no answer");
    // The same draft tried again, as after an answer that was lost: the
    // reminder it made is found, not made twice.
    const auto again = await<ReminderResult<ReminderItem>>(
        [&](auto reply) { reminders().create(stamps, listID, ReminderCancellation(), reply); });
    ASSERT_TRUE(again && again->ok()) << (again ? again->failure().description : "no answer");
    EXPECT_EQ(again->value().id, created->value().id);
    EXPECT_EQ(created->value().listID, listID);
    EXPECT_EQ(created->value().title, "Stamps");
    Ref<ECalClient> other = otherClient(listID.c_str(), E_CAL_CLIENT_SOURCE_TYPE_TASKS);
    ASSERT_TRUE(other);
    // Cuts off the list's uid and the slash after it, which leaves the to-do's uid.
    const auto place = created->value().id.substr(listID.size() + 1);
    const std::string seen = otherReads(other.get(), place);
    EXPECT_NE(seen.find("SUMMARY:Stamps"), std::string::npos) << seen;
    EXPECT_NE(seen.find("DESCRIPTION:Ten of them"), std::string::npos) << seen;

    // A list that does not exist is refused with its own reason; the reminder must not land in
    // another list instead.
    const auto refused = await<ReminderResult<ReminderItem>>([&](auto reply) {
        reminders().create(ReminderDraft::make("Nowhere", "", std::nullopt), "no-such-list", ReminderCancellation(),
                           reply);
    });
    ASSERT_TRUE(refused);
    EXPECT_TRUE(!refused->ok() && refused->failure().is(ReminderError::listUnavailable));

    // Turned off in the other app: the registry's own copy of the source.
    Ref<ESource> registered(e_source_registry_ref_source(environment->otherRegistry.get(), listID.c_str()));
    ASSERT_TRUE(registered);
    // The change is made on the object the registry client tracks and then written to the service.
    // The object made at the start of the test was just the template for it.
    e_source_set_enabled(registered.get(), FALSE);
    ASSERT_TRUE(e_source_write_sync(registered.get(), nullptr, nullptr));
    EXPECT_TRUE(spinUntil([&] { return !listed(snapshot()); }, 10000));
}

TEST_F(DesktopStoreTest, AChangeByTheOtherAppReachesTheChangeSignalWithinASecond) {
    snapshot();  // the lists are open, their views live
    Ref<ECalClient> other = otherClient("system-task-list", E_CAL_CLIENT_SOURCE_TYPE_TASKS);
    ASSERT_TRUE(other);
    // The condition is never true, so this simply runs the event loop for 300 milliseconds.
    spinUntil([] { return false; }, 300);  // the changes of earlier tests settle
    // Noted after the pause, so a late signal from an earlier test cannot count as this one's.
    const int before = environment->changes;
    otherCreates(other.get(), "BEGIN:VTODO\r\nUID:late-1\r\nSUMMARY:Late arrival\r\nEND:VTODO\r\n");
    // The limit is part of what is tested: the card should follow another app without a noticeable
    // delay.
    EXPECT_TRUE(spinUntil([&] { return environment->changes > before; }, 1000));
}

// Four daily steps at 09:00 in New York from December 21, of which the 22nd is excluded and the
// 23rd moved to 11:00. Three events remain, and the moved one must still be known by the time it
// was planned for.
TEST_F(DesktopStoreTest, AnEventSeriesWithAnExceptionAndAZoneReadsAtTheRightInstants) {
    Ref<ECalClient> other = otherClient("system-calendar", E_CAL_CLIENT_SOURCE_TYPE_EVENTS);
    ASSERT_TRUE(other);
    otherCreates(other.get(),
                 "BEGIN:VEVENT\r\nUID:standup-1\r\nSUMMARY:Standup\r\n"
                 "DTSTART;TZID=America/New_York:20261221T090000\r\n"
                 "DTEND;TZID=America/New_York:20261221T093000\r\nRRULE:FREQ=DAILY;COUNT=4\r\n"
                 "EXDATE;TZID=America/New_York:20261222T090000\r\nEND:VEVENT\r\n");
    // Stored as a change to the one occurrence it names. Its title differs, so that the result
    // shows which text an event was read from.
    Ref<ICalComponent> moved(i_cal_component_new_from_string(
        "BEGIN:VEVENT\r\nUID:standup-1\r\nSUMMARY:Standup (moved)\r\n"
        "RECURRENCE-ID;TZID=America/New_York:20261223T090000\r\n"
        "DTSTART;TZID=America/New_York:20261223T110000\r\nDTEND;TZID=America/New_York:20261223T113000\r\n"
        "END:VEVENT\r\n"));
    ASSERT_TRUE(e_cal_client_modify_object_sync(other.get(), moved.get(), E_CAL_OBJ_MOD_THIS, E_CAL_OPERATION_FLAG_NONE,
                                                nullptr, nullptr));

    const DateInterval week{Date::fromUnix(1797724800), Date::fromUnix(1797724800 + 10 * 86400.0)};  // from Dec 20
    // Just this calendar is chosen; the snapshot still lists the calendars on offer, which is
    // checked apart from the events.
    const auto read = await<CalendarReading::FetchResult>(
        [&](auto reply) { environment->calendar->fetch(week, {"system-calendar"}, reply); });
    ASSERT_TRUE(read);
    // The result holds either a snapshot or something else, such as a failure; a null pointer here
    // means that the read failed.
    const auto* found = std::get_if<CalendarSnapshot>(&*read);
    ASSERT_TRUE(found);
    bool listsPersonal = false;
    for (const CalendarSource& source : found->calendars)
        listsPersonal = listsPersonal || (source.id == "system-calendar" && source.title == "Personal");
    EXPECT_TRUE(listsPersonal);

    const double dec21 = 1797811200;  // 2026-12-21 00:00 UTC; New York is 5 hours behind
    struct Expected {
        std::string title;
        double start;
        double occurrence;
    };
    // In UTC the steps begin at 14:00. The moved one starts at 16:00 on the 23rd but keeps 14:00
    // as its occurrence, and the excluded 22nd has no row.
    const std::vector<Expected> expected = {
        {"Standup", dec21 + 14 * 3600, dec21 + 14 * 3600},
        {"Standup (moved)", dec21 + 2 * 86400 + 16 * 3600, dec21 + 2 * 86400 + 14 * 3600},
        {"Standup", dec21 + 3 * 86400 + 14 * 3600, dec21 + 3 * 86400 + 14 * 3600},
    };
    std::vector<Expected> seen;
    for (const CalendarEvent& event : found->events) {
        // The calendar is shared with other tests, so events of other series are passed over.
        if (event.externalID != "standup-1") continue;
        seen.push_back({event.title, event.start.unixSeconds(), event.occurrenceStart.unixSeconds()});
        EXPECT_EQ(event.end.since(event.start), 1800);
        EXPECT_EQ(event.timeZoneID, "America/New_York");
        // The id is built from the planned time, not from the start, so moving an event does not
        // turn it into another one.
        EXPECT_EQ(event.id, "system-calendar|standup-1|" + secondsText(event.occurrenceStart.sinceReference));
    }
    // The order of the events is not part of what is tested here, so they are sorted before being
    // compared one by one.
    std::sort(seen.begin(), seen.end(), [](const Expected& a, const Expected& b) { return a.start < b.start; });
    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(seen[i].title, expected[i].title) << i;
        EXPECT_EQ(seen[i].start, expected[i].start) << i;
        EXPECT_EQ(seen[i].occurrence, expected[i].occurrence) << i;
    }

    // Nothing chosen: every calendar, no events.
    const auto none =
        await<CalendarReading::FetchResult>([&](auto reply) { environment->calendar->fetch(week, {}, reply); });
    ASSERT_TRUE(none && std::holds_alternative<CalendarSnapshot>(*none));
    EXPECT_TRUE(std::get<CalendarSnapshot>(*none).events.empty());
    EXPECT_FALSE(std::get<CalendarSnapshot>(*none).calendars.empty());
}

// A series with a step every five minutes and no end is stepped by the app itself. An exclusion
// and a moved occurrence then have to be applied by the app too, whether the text writes them in
// UTC or in a zone.
TEST_F(DesktopStoreTest, ASeriesEveryFewMinutesKeepsItsExclusionAndItsMovedOccurrence) {
    Ref<ECalClient> other = otherClient("system-calendar", E_CAL_CLIENT_SOURCE_TYPE_EVENTS);
    ASSERT_TRUE(other);
    // Too many steps for the store to expand: the app steps it itself. The
    // same instants in UTC and on Zurich's clock (an hour ahead in December).
    struct Clock {
        // The texts begin with the separator that follows a property's name, so they can be joined
        // to DTSTART or EXDATE directly, with a TZID parameter or without.
        const char* name;
        const char* start;
        const char* end;
        const char* excluded;
        const char* movedFrom;
        const char* movedStart;
        const char* movedEnd;
    };
    // Both rows name the same instants: start at 00:00 UTC, the step at 00:10 excluded, and the
    // one at 00:20 moved to 03:33. That minute is not a multiple of five, so no regular step falls
    // on it.
    const std::vector<Clock> clocks = {
        {"utc", ":20261221T000000Z", ":20261221T000100Z", ":20261221T001000Z", ":20261221T002000Z", ":20261221T033300Z",
         ":20261221T033400Z"},
        {"zurich", ";TZID=Europe/Zurich:20261221T010000", ";TZID=Europe/Zurich:20261221T010100",
         ";TZID=Europe/Zurich:20261221T011000", ";TZID=Europe/Zurich:20261221T012000",
         ";TZID=Europe/Zurich:20261221T043300", ";TZID=Europe/Zurich:20261221T043400"},
    };
    const DateInterval week{Date::fromUnix(1797724800), Date::fromUnix(1797724800 + 10 * 86400.0)};
    const double dec21 = 1797811200;
    // Builds the id an occurrence should have from its planned instant, so single steps can be
    // looked up among the many.
    const auto idAt = [](const std::string& uid, double seconds) {
        return "system-calendar|" + uid + "|" + secondsText(Date::fromUnix(seconds).sinceReference);
    };
    for (const Clock& clock : clocks) {
        SCOPED_TRACE(clock.name);
        const std::string uid = std::string("pulse-") + clock.name;
        otherCreates(other.get(), "BEGIN:VEVENT\r\nUID:" + uid + "\r\nSUMMARY:Pulse\r\nDTSTART" + clock.start +
                                      "\r\nDTEND" + clock.end + "\r\nRRULE:FREQ=MINUTELY;INTERVAL=5\r\nEXDATE" +
                                      clock.excluded + "\r\nEND:VEVENT\r\n");
        const std::string moved = "BEGIN:VEVENT\r\nUID:" + uid + "\r\nSUMMARY:Pulse (moved)\r\nRECURRENCE-ID" +
                                  clock.movedFrom + "\r\nDTSTART" + clock.movedStart + "\r\nDTEND" + clock.movedEnd +
                                  "\r\nEND:VEVENT\r\n";
        Ref<ICalComponent> change(i_cal_component_new_from_string(moved.c_str()));
        ASSERT_TRUE(e_cal_client_modify_object_sync(other.get(), change.get(), E_CAL_OBJ_MOD_THIS,
                                                    E_CAL_OPERATION_FLAG_NONE, nullptr, nullptr));

        const auto read = await<CalendarReading::FetchResult>(
            [&](auto reply) { environment->calendar->fetch(week, {"system-calendar"}, reply); });
        ASSERT_TRUE(read && std::holds_alternative<CalendarSnapshot>(*read));
        // Collects the ids to find doubles: a moved occurrence that did not replace its regular
        // step would show up twice.
        std::set<std::string> ids;
        std::size_t pulses = 0;
        for (const CalendarEvent& event : std::get<CalendarSnapshot>(*read).events) {
            if (event.externalID != uid) continue;
            ++pulses;
            EXPECT_TRUE(ids.insert(event.id).second) << "twice: " << event.id;
            // 600 seconds after the start is 00:10, the excluded step.
            EXPECT_NE(event.start.unixSeconds(), dec21 + 600) << "the excluded occurrence";
            EXPECT_EQ(event.end.since(event.start), 60);
            // The moved one is found by its planned time, 1200 seconds in, and must then start at
            // 03:33.
            if (event.occurrenceStart.unixSeconds() == dec21 + 1200) {
                EXPECT_EQ(event.title, "Pulse (moved)");
                EXPECT_EQ(event.start.unixSeconds(), dec21 + 3 * 3600 + 33 * 60);
            }
        }
        EXPECT_TRUE(ids.count(idAt(uid, dec21))) << "the first";
        EXPECT_TRUE(ids.count(idAt(uid, dec21 + 300)));
        EXPECT_TRUE(ids.count(idAt(uid, dec21 + 1200))) << "the moved one";
        // From December 21 to the window's end are nine days of 288 steps, 2592 in all. The two
        // bounds show that the series is neither cut short early nor let past the limit for one
        // event.
        EXPECT_GE(pulses, 990u);
        EXPECT_LE(pulses, maxOccurrencesPerEvent);
        // Removed at once, so that the next round and later tests do not have to step through it
        // again.
        e_cal_client_remove_object_sync(other.get(), uid.c_str(), nullptr, E_CAL_OBJ_MOD_ALL, E_CAL_OPERATION_FLAG_NONE,
                                        nullptr, nullptr);
    }
}

// The factory is the process that serves the calendars and lists, and a crash leaves the app with
// clients of a process that is gone. The test kills it twice: once another app starts the new one,
// once the app's own read has to. Both stores must go on without being restarted.
TEST_F(DesktopStoreTest, AFactoryRestartedBetweenTwoReadsIsFollowed) {
    Ref<ECalClient> other = otherClient("system-task-list", E_CAL_CLIENT_SOURCE_TYPE_TASKS);
    ASSERT_TRUE(other);
    otherCreates(other.get(), "BEGIN:VTODO\r\nUID:before-1\r\nSUMMARY:Before the crash\r\nEND:VTODO\r\n");
    ASSERT_TRUE(itemTitled(snapshot(), "Before the crash"));
    const DateInterval week{Date::fromUnix(1797724800), Date::fromUnix(1797724800 + 10 * 86400.0)};
    const auto readWeek = [&] {
        return await<CalendarReading::FetchResult>(
            [&](auto reply) { environment->calendar->fetch(week, {"system-calendar"}, reply); });
    };
    // Opens the calendar as well, so both stores hold a client of the factory when it dies.
    ASSERT_TRUE(readWeek());

    const pid_t factory = ownerOf("org.gnome.evolution.dataserver.Calendar8");
    ASSERT_GT(factory, 0);
    // Noted before the kill, because the signal may come as soon as the factory is gone.
    const int before = environment->changes;
    ASSERT_TRUE(killWithChildren(factory));
    // Waits until the name is free, as a request made too early could still count on the old
    // process.
    ASSERT_TRUE(spinUntil([] { return ownerOf("org.gnome.evolution.dataserver.Calendar8") == 0; }, 10000));
    // The cards hear of it and read again.
    EXPECT_TRUE(spinUntil([&] { return environment->changes > before; }, 5000));

    // Another app's request starts a new factory.
    other.reset();
    Ref<ECalClient> again = otherClient("system-task-list", E_CAL_CLIENT_SOURCE_TYPE_TASKS);
    ASSERT_TRUE(again);
    otherCreates(again.get(), "BEGIN:VTODO\r\nUID:after-1\r\nSUMMARY:After the restart\r\nEND:VTODO\r\n");
    // Another process id proves that the requests reached a new factory and that the kill worked.
    ASSERT_NE(ownerOf("org.gnome.evolution.dataserver.Calendar8"), factory);

    // The store's clients were opened at the old factory; this read has to notice that and open
    // them anew.
    const auto after = itemTitled(snapshot(), "After the restart");
    ASSERT_TRUE(after);
    const auto outcome =
        await<ReminderOutcome>([&](auto reply) { reminders().complete(*after, ReminderCancellation(), reply); });
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(outcome->has_value()) << (*outcome)->description;
    // A write has to follow the restart as well, and the other app must see it, not just the app
    // itself.
    EXPECT_NE(otherReads(again.get(), after->id.substr(after->id.find('/') + 1)).find("STATUS:COMPLETED"),
              std::string::npos);
    const auto events = readWeek();
    ASSERT_TRUE(events);
    EXPECT_TRUE(std::holds_alternative<CalendarSnapshot>(*events));

    // Killed again with no other app to start it: the read starts it itself.
    ASSERT_TRUE(killWithChildren(ownerOf("org.gnome.evolution.dataserver.Calendar8")))
        << "no factory to kill: the test would signal its own process group";
    ASSERT_TRUE(spinUntil([] { return ownerOf("org.gnome.evolution.dataserver.Calendar8") == 0; }, 10000));
    // This to-do was made before the first kill, so it also shows that the factory's files outlive
    // it.
    EXPECT_TRUE(itemTitled(snapshot(), "Before the crash"));
    const auto reread = readWeek();
    ASSERT_TRUE(reread);
    EXPECT_TRUE(std::holds_alternative<CalendarSnapshot>(*reread));
}

TEST_F(DesktopStoreTest, ACalendarWhoseBackendIsMissingIsLeftOutAndTheRestShown) {
    Ref<ECalClient> other = otherClient("system-calendar", E_CAL_CLIENT_SOURCE_TYPE_EVENTS);
    ASSERT_TRUE(other);
    otherCreates(other.get(),
                 "BEGIN:VEVENT\r\nUID:review-1\r\nSUMMARY:Review\r\n"
                 "DTSTART:20261221T100000Z\r\nDTEND:20261221T110000Z\r\nEND:VEVENT\r\n");
    Ref<ESource> broken(e_source_new(nullptr, nullptr, nullptr));
    e_source_set_display_name(broken.get(), "Broken");
    e_source_set_parent(broken.get(), "local-stub");
    auto* extension = static_cast<ESourceCalendar*>(e_source_get_extension(broken.get(), E_SOURCE_EXTENSION_CALENDAR));
    // The registry takes the source without asking whether such a backend exists, so the trouble
    // appears when the calendar is opened.
    e_source_backend_set_backend_name(E_SOURCE_BACKEND(extension), "no-such-backend");
    ASSERT_TRUE(e_source_registry_commit_source_sync(environment->otherRegistry.get(), broken.get(), nullptr, nullptr));
    const std::string brokenID = e_source_get_uid(broken.get());

    const DateInterval week{Date::fromUnix(1797724800), Date::fromUnix(1797724800 + 10 * 86400.0)};
    const auto listed = [](const CalendarSnapshot& read, const std::string& id) {
        return std::any_of(read.calendars.begin(), read.calendars.end(),
                           [&](const CalendarSource& source) { return source.id == id; });
    };
    // Offered while not chosen (nothing opens it), left out once chosen.
    ASSERT_TRUE(spinUntil(
        [&] {
            // The broken calendar is not among the chosen ones here. The read is repeated until
            // the registry's news of it has arrived.
            const auto read = await<CalendarReading::FetchResult>(
                [&](auto reply) { environment->calendar->fetch(week, {"system-calendar"}, reply); });
            return read && std::holds_alternative<CalendarSnapshot>(*read) &&
                   listed(std::get<CalendarSnapshot>(*read), brokenID);
        },
        10000));
    // Now it is chosen, so this read has to open it and fails at that one calendar.
    const auto read = await<CalendarReading::FetchResult>([&](auto reply) {
        environment->calendar->fetch(week, {"system-calendar", brokenID}, reply);
    });
    ASSERT_TRUE(read);
    const auto* found = std::get_if<CalendarSnapshot>(&*read);
    ASSERT_TRUE(found) << "one calendar that cannot be opened fails the whole read";
    // Left out of the list too, while the healthy calendar next to it keeps its place and its
    // events.
    EXPECT_FALSE(listed(*found, brokenID));
    EXPECT_TRUE(listed(*found, "system-calendar"));
    EXPECT_TRUE(std::any_of(found->events.begin(), found->events.end(),
                            [](const CalendarEvent& event) { return event.title == "Review"; }));
    // Taken away again, so that later tests do not meet a calendar that cannot be opened.
    e_source_remove_sync(broken.get(), nullptr, nullptr);
}

TEST_F(DesktopStoreTest, TheChosenListSurvivesAReadWithoutIt) {
    Ref<ESource> chores(e_source_new(nullptr, nullptr, nullptr));
    e_source_set_display_name(chores.get(), "Chores");
    e_source_set_parent(chores.get(), "local-stub");
    auto* extension = static_cast<ESourceTaskList*>(e_source_get_extension(chores.get(), E_SOURCE_EXTENSION_TASK_LIST));
    e_source_backend_set_backend_name(E_SOURCE_BACKEND(extension), "local");
    ASSERT_TRUE(e_source_registry_commit_source_sync(environment->otherRegistry.get(), chores.get(), nullptr, nullptr));
    const std::string choresID = e_source_get_uid(chores.get());
    // The other app's client, so the list's backend is there to read.
    ASSERT_TRUE(spinUntil([&] { return otherClient(choresID.c_str(), E_CAL_CLIENT_SOURCE_TYPE_TASKS) != nullptr; }));

    // The environment owns the store, so this pointer is given a deleter that does nothing; the
    // controller just needs the shared type.
    std::shared_ptr<RemindersStore> store(environment->reminders.get(), [](RemindersStore*) {});
    // Begins with the new list as the user's choice, as if it had been restored from the settings.
    RemindersController controller(store, choresID);
    std::vector<std::optional<std::string>> stored;
    // Records each choice the controller wants stored. The test is about what does not appear
    // here.
    controller.onSelectedListChange = [&stored](const std::optional<std::string>& id) { stored.push_back(id); };
    controller.setEnabled(true);
    // Runs the event loop until the controller has finished loading with this list selected. When
    // a load ends with another list it starts the next one, since the registry's change may arrive
    // later than the read.
    const auto settled = [&](const std::optional<std::string>& selected) {
        return spinUntil(
            [&] {
                if (!controller.isLoading() && controller.collection().selectedID() == selected) return true;
                if (!controller.isLoading()) controller.refresh();
                return false;
            },
            10000);
    };
    ASSERT_TRUE(settled(choresID));

    // Switches the list on or off as the other app would: on the registry's tracked object,
    // followed by a write to the service.
    const auto setEnabled = [&](bool enabled) {
        Ref<ESource> registered(e_source_registry_ref_source(environment->otherRegistry.get(), choresID.c_str()));
        ASSERT_TRUE(registered);
        e_source_set_enabled(registered.get(), enabled);
        ASSERT_TRUE(e_source_write_sync(registered.get(), nullptr, nullptr));
    };
    // Forgets what was stored while the controller started, so that the check below covers the
    // disabling and the return.
    stored.clear();
    setEnabled(false);
    EXPECT_TRUE(settled(std::string("system-task-list"))) << "the store's default list, for now";
    setEnabled(true);
    EXPECT_TRUE(settled(choresID)) << "the chosen list comes back";
    for (const auto& id : stored) EXPECT_EQ(id, choresID);
    // Switched off before the list is removed, so that the removal does not set off another load.
    controller.setEnabled(false);
    e_source_remove_sync(chores.get(), nullptr, nullptr);
}

// Uses a connection of its own, because the suite's has to stay up for the other tests. It goes
// through the whole cycle: not wanted, wanted, let go, wanted again.
TEST_F(DesktopStoreTest, TheStoreStartsOnlyWhileWantedAndLetsGoAfter) {
    auto connection = std::make_shared<DesktopStoreConnection>();
    DesktopRemindersStore store({connection, [] { return std::string("Europe/Berlin"); }, {}, 15});
    int changes = 0;
    QObject::connect(&store, &DesktopRemindersStore::storeChanged, [&changes] { ++changes; });
    const auto read = [&] { return await<ReminderResult<ReminderSnapshot>>([&](auto reply) { store.fetch(reply); }); };

    // No card reads it: nothing starts, and a read answers from the state alone.
    connection->setWanted(false);
    // Starting is without effect while nobody wants the store: the state stays idle and access is
    // still undetermined, not refused.
    connection->start();
    EXPECT_EQ(connection->state(), DesktopStoreState::idle);
    EXPECT_EQ(store.authorization(), ReminderAuthorization::notDetermined);
    const auto idle = read();
    ASSERT_TRUE(idle);
    // The read is answered with a failure instead of waiting for a connection that nobody has
    // asked for.
    EXPECT_FALSE(idle->ok());

    connection->setWanted(true);
    EXPECT_EQ(settledState(*connection), DesktopStoreState::connected);
    const auto connected = read();
    ASSERT_TRUE(connected && connected->ok());
    EXPECT_FALSE(connected->value().lists.empty());

    // Both cards off: it lets go, says so, and starts again when wanted.
    const int before = changes;
    connection->setWanted(false);
    // Checked without running the event loop in between: letting go takes effect within the call.
    // The signal for it may follow through the loop.
    EXPECT_EQ(connection->state(), DesktopStoreState::idle);
    EXPECT_TRUE(spinUntil([&] { return changes > before; }, 2000));
    connection->setWanted(true);
    EXPECT_EQ(settledState(*connection), DesktopStoreState::connected);
    // A store that was let go once must read as well as a new one, with the same store object and
    // the same connection.
    const auto again = read();
    ASSERT_TRUE(again && again->ok());
}

// One calendar keeps the service busy for minutes. The test times three things beside it: the
// other calendar and the task list, a second read of the slow calendar, and letting go of it all.
TEST_F(DesktopStoreTest, ACalendarTheServiceIsSlowOnHoldsUpNoOtherSourceAndNotQuitting) {
    Ref<ECalClient> events = otherClient("system-calendar", E_CAL_CLIENT_SOURCE_TYPE_EVENTS);
    Ref<ECalClient> tasks = otherClient("system-task-list", E_CAL_CLIENT_SOURCE_TYPE_TASKS);
    ASSERT_TRUE(events && tasks);
    otherCreates(events.get(),
                 "BEGIN:VEVENT\r\nUID:slow-planning-1\r\nSUMMARY:Planning\r\n"
                 "DTSTART:20261222T100000Z\r\nDTEND:20261222T110000Z\r\nEND:VEVENT\r\n");
    otherCreates(tasks.get(), "BEGIN:VTODO\r\nUID:ferns-1\r\nSUMMARY:Water the ferns\r\nEND:VTODO\r\n");
    // Beside them, a calendar holding a weekday series typed into the year
    // 1008: the service expands it for minutes on every query of a window.
    Ref<ESource> typo(e_source_new(nullptr, nullptr, nullptr));
    e_source_set_display_name(typo.get(), "Typo");
    e_source_set_parent(typo.get(), "local-stub");
    auto* extension = static_cast<ESourceCalendar*>(e_source_get_extension(typo.get(), E_SOURCE_EXTENSION_CALENDAR));
    e_source_backend_set_backend_name(E_SOURCE_BACKEND(extension), "local");
    ASSERT_TRUE(e_source_registry_commit_source_sync(environment->otherRegistry.get(), typo.get(), nullptr, nullptr));
    const std::string typoID = e_source_get_uid(typo.get());
    Ref<ECalClient> slow;
    // The condition opens the client and keeps it in one step, so the loop ends with the client
    // that worked.
    ASSERT_TRUE(
        spinUntil([&] { return (slow = otherClient(typoID.c_str(), E_CAL_CLIENT_SOURCE_TYPE_EVENTS)) != nullptr; }));
    // The rule has run through a thousand years of weekdays, more than 250,000 steps, before it
    // reaches the week asked for.
    otherCreates(slow.get(),
                 "BEGIN:VEVENT\r\nUID:typo-1\r\nSUMMARY:Weekly sync\r\n"
                 "DTSTART;TZID=Europe/Zurich:10080514T140000\r\n"
                 "DTEND;TZID=Europe/Zurich:20161028T143000\r\n"
                 "RRULE:FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR\r\nEND:VEVENT\r\n");

    // A connection of the test's own, so that letting go of it is timed alone.
    auto connection = std::make_shared<DesktopStoreConnection>();
    // Held by pointers so that they can be let go at a chosen moment further down, where that is
    // timed.
    auto calendar = std::make_unique<DesktopCalendarStore>(
        DesktopCalendarStore::Options{connection, [] { return std::string("Europe/Berlin"); }, {}, 15});
    auto reminders = std::make_unique<DesktopRemindersStore>(
        DesktopRemindersStore::Options{connection, [] { return std::string("Europe/Berlin"); }, {}, 15});
    ASSERT_EQ(settledState(*connection), DesktopStoreState::connected);
    const DateInterval week{Date::fromUnix(1797724800), Date::fromUnix(1797724800 + 10 * 86400.0)};
    const auto started = std::chrono::steady_clock::now();
    const auto secondsSince = [](std::chrono::steady_clock::time_point from) {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
    };
    std::optional<CalendarReading::FetchResult> read;
    std::optional<ReminderResult<ReminderSnapshot>> todos;
    double calendarSeconds = 0, remindersSeconds = 0;
    // Both reads are started one after the other without waiting, so they run side by side. Each
    // notes its own time when it answers, because the wait below ends with the slower one.
    calendar->fetch(week, {"system-calendar", typoID}, [&](CalendarReading::FetchResult result) {
        read = std::move(result);
        calendarSeconds = secondsSince(started);
    });
    reminders->fetch([&](ReminderResult<ReminderSnapshot> result) {
        todos = std::move(result);
        remindersSeconds = secondsSince(started);
    });
    // Waits well past the limits checked below, so a slow answer is reported with its time and not
    // just as missing.
    spinUntil([&] { return read && todos; }, 14000);

    ASSERT_TRUE(todos) << "the task list waited behind the calendars";
    ASSERT_TRUE(todos->ok()) << todos->failure().description;
    EXPECT_TRUE(itemTitled(todos->value(), "Water the ferns"));
    EXPECT_LT(remindersSeconds, 3);
    ASSERT_TRUE(read);
    const auto* found = std::get_if<CalendarSnapshot>(&*read);
    ASSERT_TRUE(found) << "one slow calendar fails the whole read";
    EXPECT_LT(calendarSeconds, 3) << "the read waited for the slow calendar";
    EXPECT_TRUE(std::any_of(found->events.begin(), found->events.end(),
                            [](const CalendarEvent& event) { return event.title == "Planning"; }));
    // The slow calendar's events cannot be there yet; their absence shows that the read really
    // went on without them.
    EXPECT_TRUE(std::none_of(found->events.begin(), found->events.end(),
                             [](const CalendarEvent& event) { return event.title == "Weekly sync"; }));

    // Read again while the service is still busy on it: answered at once,
    // not queued behind the call in flight nor started beside it.
    std::optional<CalendarReading::FetchResult> again;
    const auto askedAgain = std::chrono::steady_clock::now();
    // This time the slow calendar is the only one asked for, so no other source's answer can hide
    // a wait.
    calendar->fetch(week, {typoID}, [&](CalendarReading::FetchResult result) { again = std::move(result); });
    ASSERT_TRUE(spinUntil([&] { return again.has_value(); }, 3000));
    EXPECT_LT(secondsSince(askedAgain), 1.0);
    // Still a snapshot and not a failure, although its only chosen calendar has nothing to give
    // yet.
    EXPECT_TRUE(std::holds_alternative<CalendarSnapshot>(*again));

    // Quitting while the service is still busy on it returns at once.
    const auto quitting = std::chrono::steady_clock::now();
    // The stores go first and the connection last, as they share it and the last holder is the one
    // that ends it.
    calendar.reset();
    reminders.reset();
    connection.reset();
    EXPECT_LT(secondsSince(quitting), 1.0);

    // The service works on for minutes: another app's restart ends that.
    e_source_remove_sync(typo.get(), nullptr, nullptr);
    // The client is dropped before its factory is killed.
    slow.reset();
    ASSERT_TRUE(killWithChildren(ownerOf("org.gnome.evolution.dataserver.Calendar8")))
        << "no factory to kill: the test would signal its own process group";
}

// Where the test holds the store's writes, as a slow server would: closed,
// each write waits until it is opened (half a minute at most).
struct WriteGate {
    // Guards the two fields below, which the store's writing thread and the test's thread both
    // use.
    std::mutex mutex;
    std::condition_variable moved;
    bool closed = false;
    int holding = 0;

    // Called by the store before a write, on a thread other than the test's: on the test's own
    // thread the wait would stop the very loop that opens the gate. An open gate lets the write
    // through at once.
    void hold() {
        std::unique_lock lock(mutex);
        if (!closed) return;
        ++holding;
        moved.notify_all();
        // The wait gives the mutex up, so the test can meanwhile ask whether a write is held or
        // open the gate.
        moved.wait_for(lock, std::chrono::seconds(30), [this] { return !closed; });
        --holding;
    }
    // The field is changed under the mutex, so a write cannot miss the change between looking at
    // the gate and going to sleep.
    void set(bool close) {
        {
            std::lock_guard guard(mutex);
            closed = close;
        }
        moved.notify_all();
    }
    // Lets a test wait until a write has really arrived at the gate; before that, a pending state
    // would prove nothing.
    bool holds() {
        std::lock_guard guard(mutex);
        return holding > 0;
    }
};

// Takes three writes that last longer than the queue waits: one that succeeds, one that fails and
// one from the window for a new reminder. In the meantime each must count as pending, not as
// failed, and the reads must go on. At the end a fourth write is left running while the connection
// is let go.
TEST_F(DesktopStoreTest, AWriteOutlastingTheQueuesWaitStaysPendingUntilItEndsAndThenShowsWhatItDid) {
    // A client that answers, whatever an earlier test left of the service.
    Ref<ECalClient> other;
    ASSERT_TRUE(spinUntil(
        [&] {
            // Opening a client can succeed on a service that does not answer yet, so a query for
            // everything is run as well, and a failure of either starts over.
            other = otherClient("system-task-list", E_CAL_CLIENT_SOURCE_TYPE_TASKS);
            GSList* found = nullptr;
            const bool read =
                other && e_cal_client_get_object_list_as_comps_sync(other.get(), "#t", &found, nullptr, nullptr);
            g_slist_free_full(found, g_object_unref);
            return read;
        },
        20000));
    otherCreates(other.get(), "BEGIN:VTODO\r\nUID:slow-write-parcel\r\nSUMMARY:Post the parcel\r\nEND:VTODO\r\n");
    otherCreates(other.get(), "BEGIN:VTODO\r\nUID:slow-write-tickets\r\nSUMMARY:Book the tickets\r\nEND:VTODO\r\n");

    // A connection of the test's own whose queue waits a fifth of a second
    // for a write, with every write held by the test while the gate is closed.
    auto gate = std::make_shared<WriteGate>();
    // The hook shares ownership of the gate, so a write left running at the end of the test still
    // has a gate to wait at.
    auto connection = std::make_shared<DesktopStoreConnection>(
        DesktopWriteTiming{std::chrono::milliseconds(200), [gate] { gate->hold(); }});
    auto store = std::make_shared<DesktopRemindersStore>(
        DesktopRemindersStore::Options{connection, [] { return std::string("Europe/Berlin"); }, {}, 15});
    ASSERT_EQ(settledState(*connection), DesktopStoreState::connected);
    // Every sentence the card was given, and every completion it celebrated.
    std::vector<std::string> said;
    // Titles of the completions announced as done. Its size shows that a write still running, or
    // one that failed, is not announced.
    std::vector<std::string> celebrated;
    RemindersController controller(store, std::string("system-task-list"));
    // Joins the two as the app does: the end of a late write reaches the controller as a change of
    // the store, and it reads again.
    QObject::connect(store.get(), &DesktopRemindersStore::storeChanged, &controller, &RemindersController::refresh);
    QObject::connect(&controller, &RemindersController::changed, [&] {
        const auto& sentence = controller.errorMessage();
        // Keeps a sentence once even if several changes in a row report it.
        if (sentence && (said.empty() || said.back() != *sentence)) said.push_back(*sentence);
    });
    QObject::connect(&controller, &RemindersController::completed,
                     [&](const ReminderItem& item) { celebrated.push_back(item.title); });
    controller.setEnabled(true);
    // Finds a to-do among those the card shows as open; a completed one counts as gone.
    const auto open = [&](const std::string& title) -> std::optional<ReminderItem> {
        for (const ReminderItem& item : controller.openItems())
            if (item.title == title) return item;
        return std::nullopt;
    };
    // Waits until the controller is at rest and the condition holds, and asks it to read again
    // each time it rests without that.
    const auto settled = [&](const std::function<bool()>& done) {
        return spinUntil(
            [&] {
                if (!controller.isLoading() && done()) return true;
                if (!controller.isLoading()) controller.refresh();
                return false;
            },
            15000);
    };
    ASSERT_TRUE(settled([&] { return open("Post the parcel") && open("Book the tickets"); }));
    // Held for five times the queue's wait: time enough to say a failure.
    const auto heldAWhile = [&] { spinUntil([] { return false; }, 1000); };
    // Begins after the controller has settled, so what is found in the log belongs to the writes
    // below.
    perchlight::testing::LogCapture log;

    // A write that then succeeds: pending all along, never a failure.
    const ReminderItem parcel = *open("Post the parcel");
    gate->set(true);
    controller.complete(parcel);
    // The write has left the queue and reached the gate; the time that follows is counted from
    // here.
    ASSERT_TRUE(spinUntil([&] { return gate->holds(); }, 30000));
    heldAWhile();
    // The queue stopped waiting after 200 milliseconds and the write has been held for a second,
    // yet the card shows it as under way and says nothing of an error.
    EXPECT_EQ(controller.pendingCompletionID(), parcel.id);
    EXPECT_EQ(controller.errorMessage(), std::nullopt);
    // The queue went on: a read answers meanwhile, the list still as it was.
    const auto read = await<ReminderResult<ReminderSnapshot>>([&](auto reply) { store->fetch(reply); });
    ASSERT_TRUE(read && read->ok()) << (read ? read->failure().description : "no answer");
    // The same completion asked again meanwhile is refused: nothing doubles.
    const auto retry =
        await<ReminderOutcome>([&](auto reply) { store->complete(parcel, ReminderCancellation(), reply); });
    ASSERT_TRUE(retry && *retry);
    // The second attempt is turned away because the first one is still running; letting both
    // through could complete the to-do twice.
    EXPECT_TRUE((*retry)->is(ReminderError::saveFailed));
    EXPECT_TRUE(log.has("still writing", parcel.id));
    EXPECT_TRUE(log.has("took no write for", parcel.id, "an earlier write to it is still running"));
    EXPECT_FALSE(log.has("earlier call"));
    EXPECT_TRUE(celebrated.empty());
    // Lets the held write go on. Its result is now the one that counts, although the queue no
    // longer waits for it.
    gate->set(false);
    ASSERT_TRUE(spinUntil([&] { return !celebrated.empty(); }, 20000));
    EXPECT_EQ(celebrated, std::vector<std::string>{"Post the parcel"});
    EXPECT_EQ(controller.pendingCompletionID(), std::nullopt);
    // Over the whole time no sentence was shown, not even one that was taken back again.
    EXPECT_TRUE(said.empty()) << said.front();
    EXPECT_NE(otherReads(other.get(), "slow-write-parcel").find("STATUS:COMPLETED"), std::string::npos);

    // A write that then fails, its to-do removed by the other app while it
    // is held: pending until it ends, then the failure with its reason.
    ASSERT_TRUE(settled([&] { return !open("Post the parcel") && open("Book the tickets"); }));
    const ReminderItem tickets = *open("Book the tickets");
    gate->set(true);
    controller.complete(tickets);
    ASSERT_TRUE(spinUntil([&] { return gate->holds(); }, 30000));
    // Removed after the write has arrived at the gate, so the write is bound to find its to-do
    // gone when it goes on.
    ASSERT_TRUE(e_cal_client_remove_object_sync(other.get(), "slow-write-tickets", nullptr, E_CAL_OBJ_MOD_ALL,
                                                E_CAL_OPERATION_FLAG_NONE, nullptr, nullptr));
    heldAWhile();
    EXPECT_EQ(controller.pendingCompletionID(), tickets.id);
    EXPECT_TRUE(said.empty()) << said.front();
    gate->set(false);
    ASSERT_TRUE(spinUntil([&] { return !said.empty(); }, 20000));
    // Exactly one sentence, and it gives the reason found at the end, that the to-do changed,
    // instead of a general word about time.
    EXPECT_EQ(said, std::vector<std::string>{reminderErrorDescription(ReminderError::changed)});
    EXPECT_EQ(controller.pendingCompletionID(), std::nullopt);
    // Still the one from before: the completion that failed was not celebrated.
    EXPECT_EQ(celebrated.size(), 1u);

    // A new reminder saved to the slow list: the window stays saving, then closes.
    const ReminderList* list = controller.collection().list("system-task-list");
    ASSERT_TRUE(list);
    // The window is used without a screen, through its model, which saves by way of the same
    // controller and so through the same gate.
    NewReminderModel window(*list, controller, Date::fromUnix(1797724800), "Europe/Berlin");
    window.setTitle("Renew the passport");
    bool closed = false;
    window.onSaved = [&closed] { closed = true; };
    ASSERT_TRUE(window.canSave());
    gate->set(true);
    window.save();
    ASSERT_TRUE(spinUntil([&] { return gate->holds(); }, 30000)) << window.error().value_or("no error");
    heldAWhile();
    // Still saving and without an error, so the user is given no cause to save the reminder a
    // second time.
    EXPECT_TRUE(window.isSaving());
    EXPECT_EQ(window.error(), std::nullopt);
    gate->set(false);
    ASSERT_TRUE(spinUntil([&] { return closed; }, 20000));
    EXPECT_EQ(window.error(), std::nullopt);
    // The window's close says that the save was reported; this says that the reminder is in the
    // list.
    EXPECT_TRUE(settled([&] { return open("Renew the passport").has_value(); }));

    // Quitting with a write held returns at once; the write is left to end.
    gate->set(true);
    // Nobody waits for this one: it is given no reply function, as the write is to be left behind.
    store->create(ReminderDraft::make("Left behind", "", std::nullopt), "system-task-list", ReminderCancellation(), {});
    ASSERT_TRUE(spinUntil([&] { return gate->holds(); }, 30000));
    // Switched off first, so the controller does not read from a connection that is being let go.
    controller.setEnabled(false);
    const auto releasing = std::chrono::steady_clock::now();
    connection->release();
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - releasing).count(), 1.0);
    // Opens the gate for the write left behind, so its thread can end now and not after the gate's
    // half minute.
    gate->set(false);
}

// A source on a server of the network, here one on the loopback address.
Ref<ESource> networkSource(ESourceRegistry* registry, const char* name, const char* extensionName, int port) {
    // Describes a CalDAV source the way an account does, with the host, port and address of the
    // test's server. The registry stores it without contacting the server.
    Ref<ESource> made(e_source_new(nullptr, nullptr, nullptr));
    e_source_set_display_name(made.get(), name);
    e_source_set_parent(made.get(), "caldav-stub");
    // The extension's name makes the source either a task list or a calendar, so one function
    // serves both.
    e_source_backend_set_backend_name(E_SOURCE_BACKEND(e_source_get_extension(made.get(), extensionName)), "caldav");
    auto* login =
        static_cast<ESourceAuthentication*>(e_source_get_extension(made.get(), E_SOURCE_EXTENSION_AUTHENTICATION));
    e_source_authentication_set_host(login, "127.0.0.1");
    e_source_authentication_set_port(login, static_cast<guint16>(port));
    auto* webdav = static_cast<ESourceWebdav*>(e_source_get_extension(made.get(), E_SOURCE_EXTENSION_WEBDAV_BACKEND));
    const std::string address = "http://127.0.0.1:" + std::to_string(port) + "/dav/" + name + "/";
    // The address has to be passed as a parsed object; it is released right after the source has
    // been given it.
    GUri* uri = g_uri_parse(address.c_str(), G_URI_FLAGS_NONE, nullptr);
    e_source_webdav_set_uri(webdav, uri);
    g_uri_unref(uri);
    // Null when the registry refuses the source, which the caller checks before using it.
    if (!e_source_registry_commit_source_sync(registry, made.get(), nullptr, nullptr)) return nullptr;
    return made;
}

// How long the desktop stores take, on a connection of their own, to show a
// to-do and an event another app made: at their first read, and after the
// other app adds more.
struct DesktopReadTimes {
    // Each time stays at 99 unless the item was seen within its wait of 20 seconds, so a read that
    // did not show it stands out from any measured time.
    double firstToDo = 99, firstEvent = 99, changedToDo = 99, changedEvent = 99, release = 99;
};

// First measures how fast items show up without the silent server, then measures the same beside
// it, and compares the two. After that it follows what the user sees of the list and the calendar
// that do not answer, before and after their deadline.
TEST_F(DesktopStoreTest, ServersThatNeverAnswerHideNothingAndDelayNothing) {
    // Clients that answer, whatever an earlier test left of the service.
    const auto answering = [&](const char* uid, ECalClientSourceType type) {
        Ref<ECalClient> client;
        // A client that opens but cannot list its objects is replaced by a new one, until the
        // service answers or the wait is over.
        spinUntil([&] {
            client = otherClient(uid, type);
            GSList* found = nullptr;
            const bool read =
                client && e_cal_client_get_object_list_as_comps_sync(client.get(), "#t", &found, nullptr, nullptr);
            g_slist_free_full(found, g_object_unref);
            return read;
        });
        return client;
    };
    Ref<ECalClient> events = answering("system-calendar", E_CAL_CLIENT_SOURCE_TYPE_EVENTS);
    Ref<ECalClient> tasks = answering("system-task-list", E_CAL_CLIENT_SOURCE_TYPE_TASKS);
    ASSERT_TRUE(events && tasks);
    const DateInterval week{Date::fromUnix(1797724800), Date::fromUnix(1797724800 + 10 * 86400.0)};
    const auto secondsSince = [](std::chrono::steady_clock::time_point from) {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
    };
    int round = 0;
    const auto timeReads = [&](const std::set<std::string>& calendarIDs) {
        // Numbers the rounds, so the second one looks for "Feed the cat 2" and cannot be satisfied
        // by what the first one left.
        const std::string tag = std::to_string(++round);
        // The first to-do and event are added before the connection exists, so they belong to its
        // first read; the later ones test that a change is noticed.
        otherCreates(tasks.get(),
                     "BEGIN:VTODO\r\nUID:beside-feed-" + tag + "\r\nSUMMARY:Feed the cat " + tag + "\r\nEND:VTODO\r\n");
        otherCreates(events.get(), "BEGIN:VEVENT\r\nUID:beside-standup-" + tag + "\r\nSUMMARY:Standup " + tag +
                                       "\r\nDTSTART:20261222T090000Z\r\nDTEND:20261222T091500Z\r\nEND:VEVENT\r\n");
        // New for each round: a connection that had already opened its sources would make the
        // first read look faster than it is.
        auto connection = std::make_shared<DesktopStoreConnection>();
        DesktopRemindersStore reminders({connection, [] { return std::string("Europe/Berlin"); }, {}, 15});
        DesktopCalendarStore calendar({connection, [] { return std::string("Europe/Berlin"); }, {}, 15});
        EXPECT_EQ(settledState(*connection), DesktopStoreState::connected);
        // Reads once and looks for the title. It is asked again until the title shows, so the time
        // measured covers as many reads as that takes.
        const auto hasToDo = [&](const std::string& title) {
            const auto read = await<ReminderResult<ReminderSnapshot>>([&](auto reply) { reminders.fetch(reply); });
            return read && read->ok() && itemTitled(read->value(), title);
        };
        const auto hasEvent = [&](const std::string& title) {
            const auto read =
                await<CalendarReading::FetchResult>([&](auto reply) { calendar.fetch(week, calendarIDs, reply); });
            const auto* found = read ? std::get_if<CalendarSnapshot>(&*read) : nullptr;
            return found && std::any_of(found->events.begin(), found->events.end(),
                                        [&](const CalendarEvent& event) { return event.title == title; });
        };
        // Writes the time down just when the item showed up; otherwise the field keeps its large
        // starting value.
        const auto timed = [&](const std::function<bool()>& shows, double& seconds) {
            const auto from = std::chrono::steady_clock::now();
            if (spinUntil(shows, 20000)) seconds = secondsSince(from);
        };
        DesktopReadTimes times;
        timed([&] { return hasToDo("Feed the cat " + tag); }, times.firstToDo);
        timed([&] { return hasEvent("Standup " + tag); }, times.firstEvent);
        otherCreates(tasks.get(), "BEGIN:VTODO\r\nUID:beside-brush-" + tag + "\r\nSUMMARY:Brush the cat " + tag +
                                      "\r\nEND:VTODO\r\n");
        timed([&] { return hasToDo("Brush the cat " + tag); }, times.changedToDo);
        otherCreates(events.get(), "BEGIN:VEVENT\r\nUID:beside-retro-" + tag + "\r\nSUMMARY:Retro " + tag +
                                       "\r\nDTSTART:20261223T090000Z\r\nDTEND:20261223T091500Z\r\nEND:VEVENT\r\n");
        timed([&] { return hasEvent("Retro " + tag); }, times.changedEvent);
        const auto releasing = std::chrono::steady_clock::now();
        // Timed as well, since letting go could get stuck on a call the server never answers.
        connection->release();
        times.release = secondsSince(releasing);
        return times;
    };

    // Without the servers, then beside a task list and a calendar on a
    // server that takes the connection and never answers.
    const DesktopReadTimes control = timeReads({"system-calendar"});
    // Keeps silent for two minutes, far longer than the waits below, so no read is saved by the
    // server closing the connection.
    SilentServer server(std::chrono::seconds(120));
    ASSERT_NE(server.port(), 0);
    Ref<ESource> deadList =
        networkSource(environment->otherRegistry.get(), "Team tasks", E_SOURCE_EXTENSION_TASK_LIST, server.port());
    Ref<ESource> deadCalendar =
        networkSource(environment->otherRegistry.get(), "Team calendar", E_SOURCE_EXTENSION_CALENDAR, server.port());
    ASSERT_TRUE(deadList && deadCalendar);
    const std::string deadListID = e_source_get_uid(deadList.get());
    const std::string deadCalendarID = e_source_get_uid(deadCalendar.get());
    // The task list needs no mention, as a read of the reminders covers the lists on offer, but a
    // calendar is read just when it is chosen.
    const DesktopReadTimes beside = timeReads({"system-calendar", deadCalendarID});
    SCOPED_TRACE(::testing::Message() << "seconds to the first to-do, the first event, the added to-do, the added "
                                         "event: without the servers "
                                      << control.firstToDo << ", " << control.firstEvent << ", " << control.changedToDo
                                      << ", " << control.changedEvent << "; beside them " << beside.firstToDo << ", "
                                      << beside.firstEvent << ", " << beside.changedToDo << ", "
                                      << beside.changedEvent);
    // Compared with the first round and not with a fixed time, because the speed of the services
    // depends on the machine; one second is the delay allowed.
    EXPECT_LT(beside.firstToDo, control.firstToDo + 1.0);
    EXPECT_LT(beside.firstEvent, control.firstEvent + 1.0);
    EXPECT_LT(beside.changedToDo, control.changedToDo + 1.0);
    EXPECT_LT(beside.changedEvent, control.changedEvent + 1.0);
    EXPECT_LT(beside.release, 1.0);

    // The card on the list that does not answer stays on it, says so once
    // its deadline has passed, and says nothing on another list. The
    // calendar is offered until its deadline passes, then left out (its
    // selection kept) while the default calendar is shown.
    auto connection = std::make_shared<DesktopStoreConnection>();
    auto store = std::make_shared<DesktopRemindersStore>(
        DesktopRemindersStore::Options{connection, [] { return std::string("Europe/Berlin"); }, {}, 15});
    DesktopCalendarStore calendar({connection, [] { return std::string("Europe/Berlin"); }, {}, 15});
    ASSERT_EQ(settledState(*connection), DesktopStoreState::connected);
    // A failed read gives an empty snapshot, which offers nothing, so the checks below fail on it
    // where they expect a calendar.
    const auto readCalendars = [&] {
        const auto read = await<CalendarReading::FetchResult>([&](auto reply) {
            calendar.fetch(week, {"system-calendar", deadCalendarID}, reply);
        });
        return read && std::holds_alternative<CalendarSnapshot>(*read) ? std::get<CalendarSnapshot>(*read)
                                                                       : CalendarSnapshot{};
    };
    const auto offers = [](const CalendarSnapshot& read, const std::string& id) {
        return std::any_of(read.calendars.begin(), read.calendars.end(),
                           [&](const CalendarSource& source) { return source.id == id; });
    };
    EXPECT_TRUE(offers(readCalendars(), deadCalendarID)) << "before its deadline";
    // The list that does not answer is the user's choice from the start.
    RemindersController controller(store, deadListID);
    QObject::connect(store.get(), &DesktopRemindersStore::storeChanged, &controller, &RemindersController::refresh);
    std::vector<std::optional<std::string>> stored;
    controller.onSelectedListChange = [&stored](const std::optional<std::string>& id) { stored.push_back(id); };
    controller.setEnabled(true);
    const std::string timedOut = reminderErrorDescription(ReminderError::timedOut);
    // Waits for both halves: the answering list has been read, and the silent one has been given
    // up with a message about time.
    EXPECT_TRUE(spinUntil(
        [&] {
            return !controller.isLoading() && controller.collection().list("system-task-list") &&
                   controller.errorMessage() == timedOut;
        },
        20000));
    // The controller does not fall back to another list: the silent one still exists, it just has
    // no answer.
    EXPECT_EQ(controller.collection().selectedID(), deadListID);
    EXPECT_EQ(controller.collection().unavailableListIDs(), std::vector<std::string>{deadListID});
    // Whatever was stored on the way is the user's own choice.
    for (const auto& id : stored) EXPECT_EQ(id, deadListID);
    // The message belongs to the silent list, so it goes with a change to another list and is
    // there again on the way back.
    controller.selectList("system-task-list", true);
    EXPECT_EQ(controller.errorMessage(), std::nullopt);
    EXPECT_FALSE(controller.openItems().empty());
    controller.selectList(deadListID, true);
    EXPECT_EQ(controller.errorMessage(), timedOut);
    CalendarSnapshot afterDeadline;
    // Reads again until the silent calendar has passed its deadline and is no longer offered; the
    // last snapshot is kept for the checks that follow.
    EXPECT_TRUE(spinUntil([&] { return !offers(afterDeadline = readCalendars(), deadCalendarID); }, 10000));
    EXPECT_TRUE(offers(afterDeadline, "system-calendar"));
    // Compares just the beginning of the title, as the rounds above added a number to theirs.
    EXPECT_TRUE(std::any_of(afterDeadline.events.begin(), afterDeadline.events.end(),
                            [](const CalendarEvent& event) { return event.title.rfind("Standup", 0) == 0; }));
    controller.setEnabled(false);
    const auto releasing = std::chrono::steady_clock::now();
    connection->release();
    EXPECT_LT(secondsSince(releasing), 1.0);

    // Both silent sources are removed, as the registry would otherwise go on offering them to each
    // later connection.
    e_source_remove_sync(deadList.get(), nullptr, nullptr);
    e_source_remove_sync(deadCalendar.get(), nullptr, nullptr);
}

}  // namespace
