#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/date.h"
#include "smartfocus/smart_focus_event.h"

namespace perchlight {

// "pomodoro:<seconds since 1970 of the phase end>:<finished phase>"; phases
// are their stored names ("focus", "shortBreak", "longBreak").
std::string pomodoroEventID(std::string_view finishedPhase, Date deadline);

// The event for a finished phase, or none when the phase ended five minutes
// ago or more (the app catching up after sleep or a relaunch).
std::optional<SmartFocusEvent> pomodoroFinishedEvent(std::string_view finishedPhase, Date deadline, Date wall,
                                                     double now);

// A Pomodoro event stays while it is the last one made and the Pomodoro is
// still in the phase it entered when the event was made.
bool isPomodoroEventStillRelevant(const SmartFocusEvent& event, const std::optional<std::string>& lastEventID,
                                  const std::optional<std::string>& enteredPhase, std::string_view currentPhase);

}  // namespace perchlight
