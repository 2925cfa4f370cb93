#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "calendar/calendar_reading.h"
#include "reminders/reminders_store.h"

namespace perchlight {

// Where the desktop's calendar store (Evolution Data Server) stands: not
// started (no card reads it), still answering its first call, answering, or
// not there (not installed, or no session bus); `missing`: this app's own
// module that reads it did not load (a package that lost the file).
enum class DesktopStoreState { idle, connecting, connected, unavailable, missing };

// What the desktop calendars' module makes: the store's one connection and
// the reminders' and calendar's stores over it. Main thread.
class DesktopStoreBackend {
public:
    virtual ~DesktopStoreBackend() = default;
    virtual void setWanted(bool wanted) = 0;
    virtual void start() = 0;
    virtual DesktopStoreState state() const = 0;
    // `changed` runs on the main thread when a list, an item or the state changes.
    virtual std::unique_ptr<RemindersStore> makeReminders(std::function<void()> changed) = 0;
    virtual std::unique_ptr<CalendarReading> makeCalendar(std::function<std::vector<std::string>()> userAddresses,
                                                          std::function<void()> changed) = 0;
};

// The module's file, in the program's private folder, and the C function it
// exports: it returns a new backend, which the caller owns.
inline constexpr const char* desktopCalendarsModuleName = "libperchlight-desktop-calendars.so";
inline constexpr const char* desktopCalendarsModuleEntry = "perchlight_desktop_store_backend";

// The desktop's calendar store (Evolution Data Server) as a module loaded the
// first time the store starts: its libraries, some thirty that nothing else
// loads, stay out of every start that does not read the desktop calendars.
// Until then the stores answer as the store does before it starts; a module
// that does not load answers as a store that is not there, in the state of
// its own (`missing`) that the app names in its words, its cause logged.
// Main thread.
class DesktopCalendarsModule {
public:
    // Loads the backend; null when it cannot (having logged why).
    using Loader = std::function<std::unique_ptr<DesktopStoreBackend>()>;

    explicit DesktopCalendarsModule(Loader load);
    ~DesktopCalendarsModule();
    DesktopCalendarsModule(const DesktopCalendarsModule&) = delete;
    DesktopCalendarsModule& operator=(const DesktopCalendarsModule&) = delete;

    // The module at `path`, opened with dlopen and never closed: a call left
    // behind inside the store's library at quitting still runs its code.
    static Loader fromFile(std::string path);
    // The module in the private folder of the running program.
    static std::string installedPath();

    // As DesktopStoreConnection's: whether a card that reads the store is on,
    // and the start, which here first loads the module (once).
    void setWanted(bool wanted);
    void start();
    DesktopStoreState state() const;
    bool loaded() const { return backend_ != nullptr; }
    bool loadFailed() const { return failed_; }

    // The reminders' and the calendar's stores, over the module's once it
    // loads; this object must outlive them.
    std::unique_ptr<RemindersStore> makeReminders(std::function<void()> changed);
    std::unique_ptr<CalendarReading> makeCalendar(std::function<std::vector<std::string>()> userAddresses,
                                                  std::function<void()> changed);

    // Called with the backend when the module loads, before the store starts
    // (at once when it has), or with none when it cannot load. Returns an id
    // for `forget`.
    int whenLoaded(std::function<void(DesktopStoreBackend*)> attach);
    void forget(int id) { attached_.erase(id); }

private:
    Loader load_;
    bool wanted_ = true;
    bool failed_ = false;
    std::unique_ptr<DesktopStoreBackend> backend_;
    std::map<int, std::function<void(DesktopStoreBackend*)>> attached_;
    int nextID_ = 1;
};

}  // namespace perchlight
