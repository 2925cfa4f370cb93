/*
 * Opens the app that shows the user's reminder lists. One opener walks its configured desktop
 * entries afresh on each request and launches the first one installed, so an app added or removed
 * between calls is noticed. The other passes the work to the desktop's or the folder's opener: its
 * `isInstalled` asks which store is in use and keeps the pick, and its `open` follows that pick
 * without asking again. `isInstalled` must therefore run before `open` for a new choice to count.
 */
#include "calendarstore/desktop_list_opener.h"

namespace perchlight {

DesktopListOpener::DesktopListOpener(Options options) : options_(std::move(options)) {
    // Calling an empty std::function throws, so a missing callback becomes one that answers false:
    // nothing is installed, or the launch fails. `name` gets no such default because `appName`
    // tests it before use.
    if (!options_.isInstalled) options_.isInstalled = [](const std::string&) { return false; };
    if (!options_.launch) options_.launch = [](const std::string&) { return false; };
}

std::optional<std::string> DesktopListOpener::installedEntry() const {
    for (const std::string& id : options_.entries)
        if (options_.isInstalled(id)) return id;
    return std::nullopt;
}

bool DesktopListOpener::isInstalled() const { return installedEntry().has_value(); }

std::string DesktopListOpener::appName() const {
    const auto entry = installedEntry();
    if (!entry) return {};
    std::string name = options_.name ? options_.name(*entry) : std::string();
    return name.empty() ? *entry : name;
}

ReminderListOpenResult DesktopListOpener::open(const ReminderList&, const std::vector<ReminderList>&,
                                               const AutomationCancellation& cancellation) {
    if (cancellation.isCancelled()) return PlayerAutomationError::of(PlayerAutomationError::Kind::cancelled);
    // The desktop's task apps take no list to show: the app opens on its own.
    const auto entry = installedEntry();
    if (!entry) return reminderListOpenErrorDescription(ReminderListOpenError::unavailable, true);
    if (!options_.launch(*entry)) return ReminderListOpenError::failed;
    return std::monostate{};
}

// `chosen_` copies the member `folder_`, which is declared earlier and so already filled; the
// parameter `folder` has been moved from by then. Until `isInstalled` runs, `open` goes to the
// folder's opener.
ChosenListOpener::ChosenListOpener(std::shared_ptr<ReminderListOpener> desktop,
                                   std::shared_ptr<ReminderListOpener> folder, std::function<CalendarStoreKind()> inUse)
    : desktop_(std::move(desktop)), folder_(std::move(folder)), inUse_(std::move(inUse)), chosen_(folder_) {}

bool ChosenListOpener::isInstalled() const {
    auto chosen = inUse_() == CalendarStoreKind::desktop ? desktop_ : folder_;
    // Stored atomically because `open` may load the pointer on another thread; a plain shared_ptr
    // must not be written while it is being read.
    std::atomic_store(&chosen_, chosen);
    return chosen->isInstalled();
}

ReminderListOpenResult ChosenListOpener::open(const ReminderList& list, const std::vector<ReminderList>& lists,
                                              const AutomationCancellation& cancellation) {
    return std::atomic_load(&chosen_)->open(list, lists, cancellation);
}

}  // namespace perchlight
