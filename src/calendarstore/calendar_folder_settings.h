#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calendardata/calendar_user_addresses.h"

namespace perchlight {

class KeyValueStore;

// The settings the calendar folder's stores share, each a key of its own
// beside the "calendar" record (whose form is fixed).
namespace CalendarFolderKeys {
// The chosen folder's path; absent or empty until the user chooses one.
inline constexpr const char* folder = "calendarFolder";
// The user's own e-mail addresses, separated by commas, semicolons or spaces.
inline constexpr const char* addresses = "calendarAddresses";
// "Open lists with": the command that shows a list (its words split as a
// shell would, never run by one); absent or empty: the desktop's handler.
inline constexpr const char* openListsWith = "reminders.openListsWith";
}  // namespace CalendarFolderKeys

std::string storedCalendarFolder(const KeyValueStore& settings);

// The addresses of the stored setting (parseUserAddresses).
std::vector<std::string> storedUserAddresses(const KeyValueStore& settings);

// Where the folder chooser opens: `home`/.local/share/calendars when it
// exists, else `home` itself (never the process's working folder).
std::string calendarFolderChooserStart(const std::string& home);

// Opens a folder chooser on the GUI thread (without a nested event loop), at
// calendarFolderChooserStart of the home folder; a chosen folder is stored,
// then `chosen` hears it (none when cancelled). The settings must outlive it.
void chooseCalendarFolder(KeyValueStore& settings, std::function<void(std::optional<std::string>)> chosen);

}  // namespace perchlight
