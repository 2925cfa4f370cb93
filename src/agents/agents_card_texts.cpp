/*
 * Computes strings, light positions and slide offsets from the arguments alone, keeping no state
 * between calls. The step and the wait for the next one both round the same phase, so they agree
 * on the nearest step. A step's phase then gives the lit part, and two such parts give the
 * stretches to repaint.
 */
#include "agents/agents_card_texts.h"

#include <algorithm>
#include <cmath>

#include "agents/kestrix_text.h"

namespace perchlight::AgentsCardTexts {

std::string indexText(std::size_t selectedIndex, std::size_t count) {
    return std::to_string(selectedIndex + 1) + "/" + std::to_string(count);
}

std::string emptyTitle(bool isLoading, bool isConnected) {
    if (isLoading) return "Connecting\u2026";
    return isConnected ? "No agents" : "Connect Kestrix";
}

std::string emptySubtitle(bool isConnected) {
    return isConnected ? "Start an agent in Kestrix." : "Choose a session in Settings.";
}

std::string mainButtonText(const KestrixAgent* selected) {
    return selected && selected->state == KestrixState::blocked ? "Review" : "View";
}

std::string shown(const std::string& value) { return KestrixText::clean(value); }

std::string switchAgentEntry(const KestrixAgent& agent) {
    return shown(agent.displayName()) + " \u00B7 " + shown(agent.machineName) + " \u00B7 " + shown(agent.project());
}

double edgeLightPhase(Date date) {
    double phase = std::fmod(date.sinceReference, edgeLightPeriod);
    // fmod keeps the dividend's sign, so a date before the reference needs this: -0.7 becomes 2.1,
    // phase 0.75.
    if (phase < 0) phase += edgeLightPeriod;
    return phase / edgeLightPeriod;
}

int edgeLightStep(Date date) {
    const long step = std::lround(edgeLightPhase(date) * edgeLightSteps);
    // Rounding can reach 20 near the run's end (phase 0.98 gives 19.6), which wraps to step 0.
    return static_cast<int>(step % edgeLightSteps);
}

double secondsToNextEdgeLightStep(Date date) {
    constexpr double stepLength = edgeLightPeriod / edgeLightSteps;
    const double intoRun = edgeLightPhase(date) * edgeLightPeriod;
    const double nearest = std::round(intoRun / stepLength);
    // Counting from the nearest step keeps a slightly early tick from waiting for the same step
    // again: 0.13 s in counts as step 1, so the wait is 0.15 s, to 0.28.
    return std::max(0.0, (nearest + 1) * stepLength - intoRun);
}

std::pair<double, double> edgeLightPart(double phase, bool reduceMotion) {
    if (reduceMotion) return {0, 1};
    return {0.75 * phase, 0.75 * phase + 0.25};
}

std::vector<std::pair<double, double>> edgeLightChanges(std::pair<double, double> before,
                                                        std::pair<double, double> after) {
    if (before == after) return {};
    const auto [from, through] = before;
    const auto [newFrom, newThrough] = after;
    // Moving on within reach of where it was: only the swept ends change.
    if (newFrom >= from && newThrough >= through && newFrom <= through) return {{from, newFrom}, {through, newThrough}};
    if (newFrom <= from && newThrough <= through && from <= newThrough) return {{newFrom, from}, {newThrough, through}};
    // Parts that are disjoint, as from 0.7125–0.9625 back to 0–0.25, or strictly nested are
    // returned whole.
    return {before, after};
}

double pageSlideStart(std::int64_t browseDirection) {
    if (browseDirection == 0) return 0;
    return browseDirection > 0 ? pageSlideDistance : -pageSlideDistance;
}

PageSlide pageSlide(double t, double distance) {
    t = std::clamp(t, 0.0, 1.0);
    // Both pages stay `distance` apart: for 40 at t = 0.25, they stand at 30 and -10.
    return {distance * (1 - t), t, -distance * t, 1 - t};
}

}  // namespace perchlight::AgentsCardTexts
