/*
 * Settles which store both cards read and words the result for the user. The choice and the folder
 * come from the settings and the desktop's state from its module; the rule that combines them
 * takes plain values and touches neither. The status functions at the end ask their callbacks on
 * each call and keep nothing, so their answers follow a change of store or state.
 */
#include "calendarstore/calendar_store_choice.h"

#include "calendarstore/calendar_folder_settings.h"
#include "calendarstore/calendar_store_module.h"
#include "platform/key_value_store.h"

namespace perchlight {

// Anything but the two known words reads as no choice, so the default applies.
std::optional<CalendarStoreKind> storedCalendarStoreChoice(const KeyValueStore& settings) {
    const auto stored = settings.stringValue(CalendarStoreKeys::choice);
    if (stored == "desktop") return CalendarStoreKind::desktop;
    if (stored == "folder") return CalendarStoreKind::folder;
    return std::nullopt;
}

void storeCalendarStoreChoice(KeyValueStore& settings, CalendarStoreKind kind) {
    settings.setValue(CalendarStoreKeys::choice, kind == CalendarStoreKind::desktop ? "desktop" : "folder");
}

// A choice wins even when its store cannot be reached. With neither choice nor folder, idle,
// connecting and connected all give desktop; only unavailable or missing turns the default to
// folder.
CalendarStoreKind calendarStoreInUse(std::optional<CalendarStoreKind> chosen, bool hasFolder, DesktopStoreState state) {
    if (chosen) return *chosen;
    if (hasFolder || state == DesktopStoreState::unavailable || state == DesktopStoreState::missing)
        return CalendarStoreKind::folder;
    return CalendarStoreKind::desktop;
}

CalendarStoreKind calendarStoreInUse(const KeyValueStore& settings, DesktopCalendarsModule& desktop) {
    const auto chosen = storedCalendarStoreChoice(settings);
    const bool hasFolder = !storedCalendarFolder(settings).empty();
    // start() comes before state() is read: a load that fails here is already `missing` on the
    // next line, so with no choice and no folder this same call returns folder.
    if (chosen == CalendarStoreKind::desktop || (!chosen && !hasFolder)) desktop.start();
    return calendarStoreInUse(chosen, hasFolder, desktop.state());
}

std::string calendarStoreNote(CalendarStoreKind inUse, DesktopStoreState state) {
    if (inUse == CalendarStoreKind::folder)
        return "Reads a folder of iCalendar files, as vdirsyncer keeps it and khal and todoman use it.";
    switch (state) {
    case DesktopStoreState::idle:
        return "The calendars and task lists of GNOME Calendar, Evolution and your online accounts, read while "
               "the Reminders or Calendar card is on.";
    case DesktopStoreState::connecting: return "Connecting to your desktop calendars\u2026";
    case DesktopStoreState::connected:
        return "The calendars and task lists of GNOME Calendar, Evolution and your online accounts.";
    case DesktopStoreState::unavailable:
        return "Desktop calendars aren\u2019t available here: Evolution Data Server isn\u2019t installed or "
               "isn\u2019t running.";
    case DesktopStoreState::missing: return desktopCalendarsPartMissing;
    }
    // Reached only by a value outside the enumeration, as each state returns above.
    return {};
}

bool desktopCalendarsPartIsMissing(const CalendarStoreStatus* status) {
    // An empty std::function throws when called, so an unset callback is tested for first and
    // reads as not missing.
    if (!status || !status->inUse || !status->desktopState) return false;
    return status->inUse() == CalendarStoreKind::desktop && status->desktopState() == DesktopStoreState::missing;
}

RemindersStorePlace remindersStorePlace(const CalendarStoreStatus* status) {
    if (!status || !status->inUse || status->inUse() != CalendarStoreKind::desktop) return {};
    return {true, status->taskAppName ? status->taskAppName() : std::string()};
}

}  // namespace perchlight
