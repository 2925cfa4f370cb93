/*
 * Puts stores in front of a library that is loaded only when it is first needed. A store registers
 * with whenLoaded when it is built; its requests call start(), which loads the backend, hands it
 * to the registered stores to make their real ones, and then starts it. From then on requests are
 * forwarded; until then, or after a failed load, the store queues an answer of its own. The load
 * is tried once, and backend_ and failed_ keep its outcome for state() and the stores'
 * authorization(). Stores also call the module in their destructors.
 */
#include "calendarstore/calendar_store_module.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include <QObject>

#include <dlfcn.h>
#include <unistd.h>

#include "calendarstore/calendarstore_log.h"
#include "core/install_layout.h"

namespace perchlight {

namespace {

// Answers after the caller returns, as the module's stores do; dropped with
// the store that owes them.
template <typename Answer>
void answerLater(QObject& context, Answer answer) {
    QMetaObject::invokeMethod(&context, std::move(answer), Qt::QueuedConnection);
}

// Before the module loads (no card wants the store) or without it: the
// answers of a store that has not started or is not there.
ReminderFailure unstartedReminderAccess() {
    return {ReminderError::accessDenied, reminderErrorDescription(ReminderError::accessDenied, true)};
}

class ModuleRemindersStore final : public RemindersStore {
public:
    ModuleRemindersStore(DesktopCalendarsModule& module, std::function<void()> changed) : module_(module) {
        // Runs inside this constructor when the module is already loaded. On failure `changed` is
        // called because authorization() has just gone from notDetermined to restricted; on
        // success it is passed on to the store made here.
        attachID_ = module_.whenLoaded([this, changed = std::move(changed)](DesktopStoreBackend* backend) {
            if (backend) store_ = backend->makeReminders(changed);
            else if (changed) changed();
        });
    }
    // The registered function holds `this`, so it must leave the module's map along with the
    // store.
    ~ModuleRemindersStore() override { module_.forget(attachID_); }

    ReminderAuthorization authorization() const override {
        if (store_) return store_->authorization();
        return module_.loadFailed() ? ReminderAuthorization::restricted : ReminderAuthorization::notDetermined;
    }
    void requestAccess(Reply<ReminderAuthorization> reply) override {
        if (RemindersStore* store = started()) return store->requestAccess(std::move(reply));
        // authorization() is read when the answer runs, not when it is queued. Holding `this`
        // works because the queued call goes with answers_.
        answerLater(answers_, [this, reply = std::move(reply)] {
            if (reply) reply(authorization());
        });
    }
    void fetch(Reply<ReminderSnapshot> reply) override {
        if (RemindersStore* store = started()) return store->fetch(std::move(reply));
        answerLater(answers_, [reply = std::move(reply)] {
            if (reply) reply(unstartedReminderAccess());
        });
    }
    // Uses store_ directly, so cancelling does not load the module; an answer already queued here
    // still arrives.
    void cancelFetch() override {
        if (store_) store_->cancelFetch();
    }
    void complete(const ReminderItem& item, ReminderCancellation cancellation, CompletionReply reply) override {
        if (RemindersStore* store = started()) return store->complete(item, std::move(cancellation), std::move(reply));
        const ReminderFailure failure =
            cancellation.isCancelled() ? ReminderFailure::of(ReminderError::cancelled) : unstartedReminderAccess();
        answerLater(answers_, [reply = std::move(reply), failure] {
            if (reply) reply(failure);
        });
    }
    void create(const ReminderDraft& draft, const std::string& listID, ReminderCancellation cancellation,
                Reply<ReminderItem> reply) override {
        if (RemindersStore* store = started())
            return store->create(draft, listID, std::move(cancellation), std::move(reply));
        ReminderFailure failure = unstartedReminderAccess();
        // An empty title outranks cancelling, and cancelling outranks missing access: an untitled
        // draft that was also cancelled gives emptyTitle.
        if (draft.title.empty()) failure = ReminderFailure::of(ReminderError::emptyTitle);
        else if (cancellation.isCancelled()) failure = ReminderFailure::of(ReminderError::cancelled);
        answerLater(answers_, [reply = std::move(reply), failure = std::move(failure)] {
            if (reply) reply(failure);
        });
    }

private:
    // The module's store, started as the connection's store starts on each call.
    RemindersStore* started() {
        // start() calls the registered functions before it returns, so the very request that loads
        // the module already finds store_ set. Null afterwards means that the store is not wanted
        // or the load failed.
        module_.start();
        return store_.get();
    }

    DesktopCalendarsModule& module_;
    int attachID_ = 0;
    std::unique_ptr<RemindersStore> store_;
    QObject answers_;
};

// The calendar's counterpart of ModuleRemindersStore, with the same registering, forwarding and
// queued answers. `userAddresses` is handed to the backend as a function; this class neither calls
// it nor keeps a result of it.
class ModuleCalendarStore final : public CalendarReading {
public:
    ModuleCalendarStore(DesktopCalendarsModule& module, std::function<std::vector<std::string>()> userAddresses,
                        std::function<void()> changed)
        : module_(module) {
        attachID_ = module_.whenLoaded([this, userAddresses = std::move(userAddresses),
                                        changed = std::move(changed)](DesktopStoreBackend* backend) {
            if (backend) store_ = backend->makeCalendar(userAddresses, changed);
            else if (changed) changed();
        });
    }
    ~ModuleCalendarStore() override { module_.forget(attachID_); }

    CalendarAuthorization authorization() const override {
        if (store_) return store_->authorization();
        return module_.loadFailed() ? CalendarAuthorization::restricted : CalendarAuthorization::notDetermined;
    }
    void requestAccess(AccessCompletion completion) override {
        if (CalendarReading* store = started()) return store->requestAccess(std::move(completion));
        answerLater(answers_, [this, completion = std::move(completion)] {
            if (completion) completion(authorization());
        });
    }
    void fetch(DateInterval interval, std::set<std::string> calendarIDs, FetchCompletion completion) override {
        if (CalendarReading* store = started())
            return store->fetch(interval, std::move(calendarIDs), std::move(completion));
        answerLater(answers_, [completion = std::move(completion)] {
            if (completion) completion(CalendarReadError::accessDenied);
        });
    }

private:
    CalendarReading* started() {
        module_.start();
        return store_.get();
    }

    DesktopCalendarsModule& module_;
    int attachID_ = 0;
    std::unique_ptr<CalendarReading> store_;
    QObject answers_;
};

std::string runningProgram() {
    std::error_code error;
    // The kernel's link gives the path of the running file itself, however the program was
    // started; the relative name serves only when the link cannot be read.
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string("./perchlight") : executable.string();
}

}  // namespace

DesktopCalendarsModule::DesktopCalendarsModule(Loader load) : load_(std::move(load)) {}

// The stores made here go before the module that made them.
DesktopCalendarsModule::~DesktopCalendarsModule() = default;

DesktopCalendarsModule::Loader DesktopCalendarsModule::fromFile(std::string path) {
    return [path = std::move(path)]() -> std::unique_ptr<DesktopStoreBackend> {
        // RTLD_NOW makes an unresolved function fail here, where it is logged, instead of at a
        // later call; RTLD_LOCAL keeps the library's symbols from being used to resolve those of
        // libraries loaded after it.
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            qCWarning(calendarStoreLog()) << "Desktop calendars: cannot load" << path.c_str() << "-" << ::dlerror();
            return nullptr;
        }
        using Make = DesktopStoreBackend* (*)();
        const auto make = reinterpret_cast<Make>(::dlsym(handle, desktopCalendarsModuleEntry));
        if (!make) {
            qCWarning(calendarStoreLog()) << "Desktop calendars:" << path.c_str() << "has no entry -" << ::dlerror();
            return nullptr;
        }
        // A null from the entry stays null here, and start() counts it as a failed load.
        return std::unique_ptr<DesktopStoreBackend>(make());
    };
}

std::string DesktopCalendarsModule::installedPath() {
    const auto candidates = privateFileCandidates(runningProgram(), desktopCalendarsModuleName);
    for (const std::string& candidate : candidates)
        if (::access(candidate.c_str(), R_OK) == 0) return candidate;
    // With no readable candidate the first is returned, so the failed load still has a path to
    // log; this relies on the list not being empty.
    return candidates.front();
}

// Before the load this only decides whether start() may load. Once loaded, the backend is told
// instead, and turning it off does not unload it.
void DesktopCalendarsModule::setWanted(bool wanted) {
    wanted_ = wanted;
    if (backend_) backend_->setWanted(wanted);
}

void DesktopCalendarsModule::start() {
    if (backend_) return backend_->start();
    if (!wanted_ || failed_) return;
    backend_ = load_ ? load_() : nullptr;
    // Both outcomes are set before the registered functions run, so one that calls start() again
    // cannot load a second time.
    failed_ = !backend_;
    if (backend_) backend_->setWanted(true);
    // Copied: an answer may make or drop a store.
    const auto attached = attached_;
    // Stores are made before the backend starts, so they are in place for its first change of
    // state. After a failed load the functions receive null.
    for (const auto& [id, attach] : attached) attach(backend_.get());
    if (failed_) return;
    backend_->start();
}

DesktopStoreState DesktopCalendarsModule::state() const {
    if (backend_) return backend_->state();
    return failed_ ? DesktopStoreState::missing : DesktopStoreState::idle;
}

std::unique_ptr<RemindersStore> DesktopCalendarsModule::makeReminders(std::function<void()> changed) {
    return std::make_unique<ModuleRemindersStore>(*this, std::move(changed));
}

std::unique_ptr<CalendarReading> DesktopCalendarsModule::makeCalendar(
    std::function<std::vector<std::string>()> userAddresses, std::function<void()> changed) {
    return std::make_unique<ModuleCalendarStore>(*this, std::move(userAddresses), std::move(changed));
}

int DesktopCalendarsModule::whenLoaded(std::function<void(DesktopStoreBackend*)> attach) {
    // Runs before the id exists, so `attach` cannot count on having it. The function is still put
    // in the map, but start() will not call it again, since it returns early once backend_ is set.
    if (backend_) attach(backend_.get());
    const int id = nextID_++;
    attached_.emplace(id, std::move(attach));
    return id;
}

}  // namespace perchlight
