#pragma once

#include <optional>
#include <string>

#include "calendardata/reminder_records.h"

namespace perchlight {

// A list's colour as a calendar folder's "color" file and the desktop store
// write it: "#RRGGBB" or "#RRGGBBAA"; none for anything else. Pure; any thread.
std::optional<ReminderColor> parseReminderListColor(const std::string& text);

}  // namespace perchlight
