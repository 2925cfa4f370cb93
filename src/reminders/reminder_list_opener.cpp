/*
 * Turns the outcome of opening a list into the sentence shown to the user, or into nullopt when
 * there is nothing to show. reminderListOpenMessage() checks the alternatives of the result in
 * turn and sends the known failures to reminderListOpenErrorDescription(), so their wording is
 * kept in one place.
 */
#include "reminders/reminder_list_opener.h"

namespace perchlight {

std::string reminderListOpenErrorDescription(ReminderListOpenError error) {
    switch (error) {
    case ReminderListOpenError::unavailable:
        return "This list couldn\u2019t be found in your calendar folder. Refresh your lists and try again.";
    case ReminderListOpenError::ambiguous:
        return "Several lists have this name. Give this list a unique name in Reminders, then try again.";
    case ReminderListOpenError::changed: return "This list changed while opening. Refresh your lists and try again.";
    case ReminderListOpenError::failed: return "The app that opens lists couldn\u2019t open this list. Try again.";
    case ReminderListOpenError::timedOut: return "The app that opens lists took too long to respond. Try again.";
    }
    // Reached only by a value outside the enumerators. The nested call ends in the switch, so it
    // cannot recurse further.
    return reminderListOpenErrorDescription(ReminderListOpenError::failed);
}

std::string reminderListOpenErrorDescription(ReminderListOpenError error, bool desktopCalendars) {
    // Only this error names the place that was searched; the others read the same for both
    // sources.
    if (desktopCalendars && error == ReminderListOpenError::unavailable)
        return "This list couldn\u2019t be found in your desktop calendars. Refresh your lists and try again.";
    return reminderListOpenErrorDescription(error);
}

std::optional<std::string> reminderListOpenMessage(const ReminderListOpenResult& result) {
    if (std::holds_alternative<std::monostate>(result)) return std::nullopt;
    if (const auto* error = std::get_if<ReminderListOpenError>(&result))
        return reminderListOpenErrorDescription(*error);
    // A result that carries its own sentence is passed on unchanged.
    if (const auto* description = std::get_if<std::string>(&result)) return *description;
    using Kind = PlayerAutomationError::Kind;
    // The earlier returns leave the automation error as the alternative to read; std::get would
    // throw on a different one.
    switch (std::get<PlayerAutomationError>(result).kind) {
    case Kind::permissionDenied:
        return "Allow Reminders under Perchlight in System Settings \u2192 Privacy & Security \u2192 Automation, then "
               "try again.";
    case Kind::timedOut: return reminderListOpenErrorDescription(ReminderListOpenError::timedOut);
    // Cancelling is no failure, so it gives no message, just like success.
    case Kind::cancelled: return std::nullopt;
    default: return reminderListOpenErrorDescription(ReminderListOpenError::failed);
    }
}

}  // namespace perchlight
