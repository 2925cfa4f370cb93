#pragma once

#include <functional>
#include <optional>
#include <string>

#include "calendarstore/calendar_store_module.h"
#include "reminders/reminders_settings_texts.h"

namespace perchlight {

class DesktopCalendarsModule;
class KeyValueStore;

// Where reminders and calendars are read from: the desktop's calendar store
// or a calendar folder. One choice for both cards.
enum class CalendarStoreKind { desktop, folder };

namespace CalendarStoreKeys {
// "desktop" or "folder"; absent until the user chooses.
inline constexpr const char* choice = "calendarStore";
}  // namespace CalendarStoreKeys

std::optional<CalendarStoreKind> storedCalendarStoreChoice(const KeyValueStore& settings);
void storeCalendarStoreChoice(KeyValueStore& settings, CalendarStoreKind kind);

// The store in use: the user's choice; without one, a calendar folder chosen
// earlier stays in use, else the desktop calendars unless the desktop store
// turned out not to be there.
CalendarStoreKind calendarStoreInUse(std::optional<CalendarStoreKind> chosen, bool hasFolder, DesktopStoreState state);
// As above from the stored settings; starts the desktop store's connection
// only when the desktop calendars are chosen or may be the default (loading
// its module then).
CalendarStoreKind calendarStoreInUse(const KeyValueStore& settings, DesktopCalendarsModule& desktop);

// The one sentence the Reminders and Calendar pages show under the choice.
std::string calendarStoreNote(CalendarStoreKind inUse, DesktopStoreState state);

// What the cards and the pages say when the module that reads the desktop
// calendars did not load: the app's own part, which reinstalling brings back.
inline constexpr const char* desktopCalendarsPartMissing =
    "Perchlight's desktop calendars part is missing. Reinstall Perchlight.";
// The same in the Reminders card's narrow message, which breaks where told.
inline constexpr const char* desktopCalendarsPartMissingLines =
    "Perchlight's desktop\ncalendars part is\nmissing. Reinstall\nPerchlight.";

// What the pages and the Reminders card say about where calendars come from,
// asked of the stores themselves each time. Main thread.
struct CalendarStoreStatus {
    std::function<CalendarStoreKind()> inUse;
    std::function<DesktopStoreState()> desktopState;
    // The desktop's task app that opens lists, by name; empty when none is installed.
    std::function<std::string()> taskAppName;
    // Starts that app (it takes no list); does nothing without one.
    std::function<void()> openTaskApp;
};

// The Reminders page's and card's words for the store in use; the calendar
// folder's without a status.
RemindersStorePlace remindersStorePlace(const CalendarStoreStatus* status);

// Whether the desktop calendars are in use without their module, which the
// cards then name (`desktopCalendarsPartMissing`); the store's own state
// says the rest.
bool desktopCalendarsPartIsMissing(const CalendarStoreStatus* status);

}  // namespace perchlight
