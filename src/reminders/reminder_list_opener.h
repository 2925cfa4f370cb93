#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "calendardata/reminder_records.h"
#include "core/cancellation.h"
#include "core/player_automation_error.h"

namespace perchlight {

enum class ReminderListOpenError { unavailable, ambiguous, changed, failed, timedOut };

std::string reminderListOpenErrorDescription(ReminderListOpenError error);
// The same, naming the desktop's calendars where the sentence names the place.
std::string reminderListOpenErrorDescription(ReminderListOpenError error, bool desktopCalendars);

// How one attempt to open a list ended: shown (monostate), one of the list
// errors, an automation error, or another error with its own sentence.
using ReminderListOpenResult = std::variant<std::monostate, ReminderListOpenError, PlayerAutomationError, std::string>;

// The sentence the card shows for an attempt's end; none on success and
// for a cancelled attempt.
std::optional<std::string> reminderListOpenMessage(const ReminderListOpenResult& result);

// Shows one list in the app the user opens lists with.
class ReminderListOpener {
public:
    virtual ~ReminderListOpener() = default;

    // Whether the app that opens lists can be found (main thread).
    virtual bool isInstalled() const = 0;
    // Blocking, on the opener's queue; checks `cancellation` between its steps.
    virtual ReminderListOpenResult open(const ReminderList& list, const std::vector<ReminderList>& lists,
                                        const AutomationCancellation& cancellation) = 0;
};

}  // namespace perchlight
