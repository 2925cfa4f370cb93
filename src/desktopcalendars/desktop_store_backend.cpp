/*
 * Builds the reminders and calendar stores over one shared connection and passes their change
 * signals to the caller's callbacks. Wanting, starting and state go straight to that connection,
 * so they hold for both stores at once.
 */
#include "desktopcalendars/desktop_store_backend.h"

#include "desktopcalendars/desktop_calendar_store.h"
#include "desktopcalendars/desktop_reminders_store.h"
#include "desktopcalendars/desktop_store_connection.h"

namespace perchlight {

namespace {

// Reads still running after this many seconds answer that the store is unavailable.
constexpr double desktopBackendFetchTimeout = 15;

}  // namespace

// This starts no thread; the connection stays idle until it is started.
DesktopConnectionBackend::DesktopConnectionBackend() : connection_(std::make_shared<DesktopStoreConnection>()) {}

// The stores hold the connection too; it lets go of the store with the last of them.
DesktopConnectionBackend::~DesktopConnectionBackend() = default;

// Turning it off cancels the calls in flight and then tells the change listeners.
void DesktopConnectionBackend::setWanted(bool wanted) { connection_->setWanted(wanted); }
// Does nothing while the connection is unwanted or already started.
void DesktopConnectionBackend::start() { connection_->start(); }
DesktopStoreState DesktopConnectionBackend::state() const { return connection_->state(); }

std::unique_ptr<RemindersStore> DesktopConnectionBackend::makeReminders(std::function<void()> changed) {
    auto store = std::make_unique<DesktopRemindersStore>(
        DesktopRemindersStore::Options{connection_, {}, {}, desktopBackendFetchTimeout});
    // The store is both sender and context, so the callback is dropped with it; what the callback
    // captures must last as long as the store. An empty one is skipped.
    QObject::connect(store.get(), &DesktopRemindersStore::storeChanged, store.get(), [changed = std::move(changed)] {
        if (changed) changed();
    });
    return store;
}

std::unique_ptr<CalendarReading> DesktopConnectionBackend::makeCalendar(
    std::function<std::vector<std::string>()> userAddresses, std::function<void()> changed) {
    // The address function itself is handed over, not called here.
    auto store = std::make_unique<DesktopCalendarStore>(
        DesktopCalendarStore::Options{connection_, {}, std::move(userAddresses), desktopBackendFetchTimeout});
    QObject::connect(store.get(), &DesktopCalendarStore::storeChanged, store.get(), [changed = std::move(changed)] {
        if (changed) changed();
    });
    return store;
}

}  // namespace perchlight
