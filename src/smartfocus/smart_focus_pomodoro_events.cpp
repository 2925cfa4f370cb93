/*
 * Turns the end of a Pomodoro phase into one event and later decides whether that event still
 * counts. The id built from the deadline and phase links the two steps: the relevance check
 * compares it with the last id its caller passes in.
 */
#include "smartfocus/smart_focus_pomodoro_events.h"

namespace perchlight {

namespace {
constexpr double latePomodoroCompletion = 300;  // an unseen completion this old stays quiet
}

std::string pomodoroEventID(std::string_view finishedPhase, Date deadline) {
    return "pomodoro:" + secondsText(deadline.unixSeconds()) + ":" + std::string(finishedPhase);
}

std::optional<SmartFocusEvent> pomodoroFinishedEvent(std::string_view finishedPhase, Date deadline, Date wall,
                                                     double now) {
    // The negated test also gives no event for a NaN age. An age of 299 seconds passes, 300 does
    // not.
    if (!(wall.since(deadline) < latePomodoroCompletion)) return std::nullopt;
    const char* title = finishedPhase == "focus" ? "Focus complete" : "Break complete";
    return SmartFocusEvent(pomodoroEventID(finishedPhase, deadline),
                           SmartFocusTarget{CornerApp::pomodoro, std::nullopt}, SmartFocusKind::pomodoroFinished, title,
                           now, 0, 60);
}

bool isPomodoroEventStillRelevant(const SmartFocusEvent& event, const std::optional<std::string>& lastEventID,
                                  const std::optional<std::string>& enteredPhase, std::string_view currentPhase) {
    // An empty lastEventID equals no id, so the event is then not relevant.
    return lastEventID == event.id() && enteredPhase && *enteredPhase == currentPhase;
}

}  // namespace perchlight
