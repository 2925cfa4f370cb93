#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "calendarstore/calendar_store_choice.h"
#include "reminders/reminder_list_opener.h"

namespace perchlight {

// Opens the desktop's own task app (GNOME To Do / Endeavour, Evolution) by
// its desktop entry, for the lists of the desktop store. The entries are
// looked for in order; none installed means the app cannot be found.
class DesktopListOpener final : public ReminderListOpener {
public:
    struct Options {
        // The desktop entry ids to try, in order.
        std::vector<std::string> entries = {"org.gnome.Todo", "org.gnome.Evolution"};
        // Whether an entry is installed, and starting it (main thread / opener's queue).
        std::function<bool(const std::string& id)> isInstalled;
        std::function<bool(const std::string& id)> launch;
        // The entry's Name; empty when it has none.
        std::function<std::string(const std::string& id)> name;
    };

    explicit DesktopListOpener(Options options);

    // The name of the app that opens lists (its entry's Name, else its id);
    // empty when none is installed.
    std::string appName() const;

    bool isInstalled() const override;
    ReminderListOpenResult open(const ReminderList& list, const std::vector<ReminderList>& lists,
                                const AutomationCancellation& cancellation) override;

private:
    std::optional<std::string> installedEntry() const;

    Options options_;
};

// The opener for the store in use, asked on every call.
class ChosenListOpener final : public ReminderListOpener {
public:
    ChosenListOpener(std::shared_ptr<ReminderListOpener> desktop, std::shared_ptr<ReminderListOpener> folder,
                     std::function<CalendarStoreKind()> inUse);

    bool isInstalled() const override;
    ReminderListOpenResult open(const ReminderList& list, const std::vector<ReminderList>& lists,
                                const AutomationCancellation& cancellation) override;

private:
    std::shared_ptr<ReminderListOpener> desktop_;
    std::shared_ptr<ReminderListOpener> folder_;
    std::function<CalendarStoreKind()> inUse_;
    // The opener `isInstalled` chose on the main thread, for the attempt that follows.
    mutable std::shared_ptr<ReminderListOpener> chosen_;
};

}  // namespace perchlight
