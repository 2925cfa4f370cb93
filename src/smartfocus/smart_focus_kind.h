#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace perchlight {

// The kinds of event that may briefly show another card. Each kind fixes how
// important it is, how long its preview lasts and whether it may interrupt.
enum class SmartFocusKind {
    mediaStarted,
    agentWorking,
    agentBlocked,
    agentDone,
    timerWarning,
    timerFinished,
    pomodoroFinished,
    calendarSoon,
    calendarNow,
    reminderDue,
};

inline constexpr std::array<SmartFocusKind, 10> allSmartFocusKinds = {
    SmartFocusKind::mediaStarted,     SmartFocusKind::agentWorking, SmartFocusKind::agentBlocked,
    SmartFocusKind::agentDone,        SmartFocusKind::timerWarning, SmartFocusKind::timerFinished,
    SmartFocusKind::pomodoroFinished, SmartFocusKind::calendarSoon, SmartFocusKind::calendarNow,
    SmartFocusKind::reminderDue,
};

std::string toString(SmartFocusKind kind);
// Exactly the case names; nullopt for anything else.
std::optional<SmartFocusKind> smartFocusKindFromString(std::string_view text);

// Higher wins when several events wait.
int priority(SmartFocusKind kind);
// Display time of a preview of this kind, in seconds.
double duration(SmartFocusKind kind);
// May replace another preview and skips the spacing between ordinary previews.
bool isUrgent(SmartFocusKind kind);
// Stays in the activity list after it was shown.
bool keepsIndicator(SmartFocusKind kind);

}  // namespace perchlight
