/*
 * Answers every question about a kind from one constant table, so names, ranks, display times and
 * flags cannot drift apart. Both directions of the name conversion read the same rows.
 */
#include "smartfocus/smart_focus_kind.h"

namespace perchlight {

namespace {

struct KindRow {
    SmartFocusKind kind;
    const char* name;
    int priority;
    double duration;
    bool urgent;
    bool keepsIndicator;
};

// A new enum case needs a row here, or its lookups quietly fall back to the first row. The urgent
// column only lifts the spacing between previews; which kinds may replace a running one is a
// separate switch in SmartFocusPolicy::mayReplacePresentation, so change both together.
constexpr KindRow kindTable[] = {
    {SmartFocusKind::mediaStarted, "mediaStarted", 30, 5, false, false},
    {SmartFocusKind::agentWorking, "agentWorking", 10, 3, false, false},
    {SmartFocusKind::agentBlocked, "agentBlocked", 80, 8, false, true},
    {SmartFocusKind::agentDone, "agentDone", 50, 5, false, false},
    {SmartFocusKind::timerWarning, "timerWarning", 40, 5, false, false},
    {SmartFocusKind::timerFinished, "timerFinished", 100, 8, true, true},
    {SmartFocusKind::pomodoroFinished, "pomodoroFinished", 75, 8, false, false},
    {SmartFocusKind::calendarSoon, "calendarSoon", 70, 8, false, false},
    {SmartFocusKind::calendarNow, "calendarNow", 95, 8, true, true},
    {SmartFocusKind::reminderDue, "reminderDue", 60, 5, false, true},
};

const KindRow& row(SmartFocusKind kind) {
    for (const auto& entry : kindTable) {
        if (entry.kind == kind) return entry;
    }
    return kindTable[0];  // unreachable: every case has a row
}

}  // namespace

std::string toString(SmartFocusKind kind) { return row(kind).name; }

std::optional<SmartFocusKind> smartFocusKindFromString(std::string_view text) {
    // The comparison is exact, including case, so "TimerWarning" finds nothing.
    for (const auto& entry : kindTable) {
        if (text == entry.name) return entry.kind;
    }
    return std::nullopt;
}

int priority(SmartFocusKind kind) { return row(kind).priority; }
double duration(SmartFocusKind kind) { return row(kind).duration; }
bool isUrgent(SmartFocusKind kind) { return row(kind).urgent; }
bool keepsIndicator(SmartFocusKind kind) { return row(kind).keepsIndicator; }

}  // namespace perchlight
