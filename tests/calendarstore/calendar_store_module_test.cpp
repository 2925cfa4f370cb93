#include "calendarstore/calendar_store_module.h"

#include <filesystem>
#include <optional>
#include <string>

#include <dlfcn.h>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "calendardata/libical_lock.h"
#include "calendarstore/calendar_store_choice.h"
#include "event_loop.h"
#include "fake_calendar.h"
#include "fake_reminders_store.h"
#include "log_capture.h"

namespace perchlight {
namespace {

// A module that hands out fakes and counts what the app asks of it.
struct ModuleCalls {
    int loads = 0;
    int starts = 0;
    std::vector<bool> wanted;
    FakeRemindersStore* reminders = nullptr;
    testing::FakeCalendarStore* calendar = nullptr;
    std::function<void()> remindersChanged;
};

class CountingBackend final : public DesktopStoreBackend {
public:
    explicit CountingBackend(ModuleCalls& calls) : calls_(calls) {}
    void setWanted(bool wanted) override { calls_.wanted.push_back(wanted); }
    void start() override { ++calls_.starts; }
    DesktopStoreState state() const override { return DesktopStoreState::connected; }
    std::unique_ptr<RemindersStore> makeReminders(std::function<void()> changed) override {
        auto store = std::make_unique<FakeRemindersStore>();
        calls_.reminders = store.get();
        calls_.remindersChanged = std::move(changed);
        return store;
    }
    std::unique_ptr<CalendarReading> makeCalendar(std::function<std::vector<std::string>()>,
                                                  std::function<void()>) override {
        auto store = std::make_unique<testing::FakeCalendarStore>();
        calls_.calendar = store.get();
        return store;
    }

private:
    ModuleCalls& calls_;
};

DesktopCalendarsModule::Loader countingLoader(ModuleCalls& calls) {
    return [&calls] {
        ++calls.loads;
        return std::make_unique<CountingBackend>(calls);
    };
}

TEST(DesktopCalendarsModule, LoadsOnlyWhenTheStoreStartsWhileWanted) {
    ensureCoreApplication();
    ModuleCalls calls;
    DesktopCalendarsModule module(countingLoader(calls));
    int changes = 0;
    auto reminders = module.makeReminders([&changes] { ++changes; });
    auto calendar = module.makeCalendar({}, {});

    // No card reads the store: its calls answer as a store not yet started.
    module.setWanted(false);
    module.start();
    std::optional<ReminderResult<ReminderSnapshot>> read;
    reminders->fetch([&read](ReminderResult<ReminderSnapshot> result) { read = std::move(result); });
    std::optional<CalendarReading::FetchResult> events;
    calendar->fetch({}, {}, [&events](CalendarReading::FetchResult result) { events = std::move(result); });
    EXPECT_FALSE(read) << "answered before the caller returned";
    ASSERT_TRUE(spinUntil([&] { return read && events; }));
    EXPECT_EQ(calls.loads, 0);
    EXPECT_EQ(module.state(), DesktopStoreState::idle);
    EXPECT_EQ(reminders->authorization(), ReminderAuthorization::notDetermined);
    EXPECT_EQ(calendar->authorization(), CalendarAuthorization::notDetermined);
    ASSERT_FALSE(read->ok());
    EXPECT_TRUE(read->failure().is(ReminderError::accessDenied));
    EXPECT_EQ(std::get<CalendarReadError>(*events), CalendarReadError::accessDenied);

    // Wanted, the first call loads it once, makes its stores before it starts,
    // and goes to them from then on.
    module.setWanted(true);
    reminders->fetch({});
    module.start();
    EXPECT_EQ(calls.loads, 1);
    EXPECT_EQ(calls.starts, 2);
    EXPECT_EQ(calls.wanted, std::vector<bool>{true});
    ASSERT_TRUE(calls.reminders && calls.calendar);
    EXPECT_EQ(calls.reminders->fetchCalls, 1);
    calls.reminders->access = ReminderAuthorization::authorized;
    EXPECT_EQ(reminders->authorization(), ReminderAuthorization::authorized);
    EXPECT_EQ(module.state(), DesktopStoreState::connected);
    calls.remindersChanged();
    EXPECT_EQ(changes, 1);
    module.setWanted(false);
    EXPECT_EQ(calls.wanted, (std::vector<bool>{true, false}));
}

// A package that lost the file: the store is not there, and the cards and
// the pages say so in the app's words (not as access the system holds back).
TEST(DesktopCalendarsModule, AModuleThatDoesNotLoadIsNamedAsTheAppsMissingPart) {
    ensureCoreApplication();
    testing::LogCapture log;
    DesktopCalendarsModule module(DesktopCalendarsModule::fromFile("/nonexistent/libperchlight-desktop-calendars.so"));
    int changes = 0;
    auto reminders = module.makeReminders([&changes] { ++changes; });
    auto calendar = module.makeCalendar({}, [&changes] { ++changes; });
    std::optional<ReminderAuthorization> access;
    reminders->requestAccess([&access](ReminderResult<ReminderAuthorization> result) {
        if (result.ok()) access = result.value();
    });
    ASSERT_TRUE(spinUntil([&] { return access.has_value(); }));
    EXPECT_EQ(*access, ReminderAuthorization::restricted);
    EXPECT_EQ(module.state(), DesktopStoreState::missing);
    EXPECT_EQ(calendar->authorization(), CalendarAuthorization::restricted);
    EXPECT_EQ(changes, 2) << "the cards are told the store is not there";
    EXPECT_TRUE(log.has("cannot load", "/nonexistent/libperchlight-desktop-calendars.so", "No such file"));
    const std::string missing = "Perchlight's desktop calendars part is missing. Reinstall Perchlight.";
    EXPECT_EQ(calendarStoreNote(CalendarStoreKind::desktop, module.state()), missing);
    // Without a choice the calendar folder is the one in use, as when the store is not installed.
    EXPECT_EQ(calendarStoreInUse(std::nullopt, false, module.state()), CalendarStoreKind::folder);
    CalendarStoreStatus status;
    status.desktopState = [&module] { return module.state(); };
    CalendarStoreKind inUse = CalendarStoreKind::desktop;
    status.inUse = [&inUse] { return inUse; };
    EXPECT_TRUE(desktopCalendarsPartIsMissing(&status));
    EXPECT_EQ(std::string(desktopCalendarsPartMissing), missing);
    inUse = CalendarStoreKind::folder;
    EXPECT_FALSE(desktopCalendarsPartIsMissing(&status));
    EXPECT_FALSE(desktopCalendarsPartIsMissing(nullptr));
    // Tried once: later calls neither load again nor log again.
    module.start();
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST(DesktopCalendarsModule, TheBuiltModuleHandsOutTheDesktopStore) {
    ensureCoreApplication();
    const std::string path = build_paths::built(std::string("src/") + desktopCalendarsModuleName);
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no app in this build: " << path;
    const std::unique_ptr<DesktopStoreBackend> backend = DesktopCalendarsModule::fromFile(path)();
    ASSERT_TRUE(backend);
    // Made, not started: nothing asks the desktop's calendar service yet.
    EXPECT_EQ(backend->state(), DesktopStoreState::idle);
    backend->setWanted(false);
    auto reminders = backend->makeReminders({});
    EXPECT_EQ(reminders->authorization(), ReminderAuthorization::notDetermined);

    // One libical lock in the process: the module has none of its own, and
    // the one it calls is the one this process (as the app) already holds.
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_TRUE(module);
    const char* lockSymbol = "_ZN10perchlight11LibicalLockC1Ev";
    void* modulesLock = ::dlsym(module, lockSymbol);
    void* processLock = ::dlsym(RTLD_DEFAULT, lockSymbol);
    ASSERT_TRUE(modulesLock && processLock);
    EXPECT_EQ(modulesLock, processLock);
    Dl_info where{};
    ASSERT_NE(::dladdr(modulesLock, &where), 0);
    EXPECT_EQ(std::filesystem::path(where.dli_fname).filename(), "libperchlight-calendar-shared.so");
    ::dlclose(module);
    { LibicalLock held; }  // the symbol looked up is the lock this code takes
}

}  // namespace
}  // namespace perchlight
