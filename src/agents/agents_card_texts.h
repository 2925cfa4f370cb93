#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "agents/kestrix_records.h"
#include "core/date.h"

namespace perchlight {

// What the Agents card writes and where its edge light stands, as pure values.
namespace AgentsCardTexts {

inline constexpr double edgeLightPeriod = 2.8;  // seconds for one run along the edge
inline constexpr const char* waitingForOutput = "Waiting for output\u2026";

// "3/7": the selected index plus 1 and the number of agents.
std::string indexText(std::size_t selectedIndex, std::size_t count);
// "Connecting…", "No agents" or "Connect Kestrix".
std::string emptyTitle(bool isLoading, bool isConnected);
std::string emptySubtitle(bool isConnected);
// "Review" for an agent that needs input, else "View".
std::string mainButtonText(const KestrixAgent* selected);
// "<name> · <machine> · <project>", every part cleaned.
std::string switchAgentEntry(const KestrixAgent& agent);
// A value from a program in the terminal, shown without controls that could
// disguise it (bidi overrides, zero-width and control characters).
std::string shown(const std::string& value);

// The phase of the edge light at a date: (seconds since 2001 mod 2.8) / 2.8.
double edgeLightPhase(Date date);
// The light stands at one of this many places a run, a step every 0.14
// seconds: each redraw is one wake-up of the app (and a flush), and the
// places repeat every run, so each is drawn only once.
inline constexpr int edgeLightSteps = 20;
// The step nearest to the date's phase, 0 to edgeLightSteps - 1, and its phase.
int edgeLightStep(Date date);
inline double edgeLightStepPhase(int step) { return static_cast<double>(step) / edgeLightSteps; }
// Seconds from the date to the step after its nearest one.
double secondsToNextEdgeLightStep(Date date);
// The part of the inner edge the moving light covers at phase p, as
// fractions; the whole edge, standing still, under reduce motion.
std::pair<double, double> edgeLightPart(double phase, bool reduceMotion);
// The stretches of the edge (as fractions, each from ≤ through) whose look
// changes when the light moves from the part `before` to `after`: the two
// short stretches its ends swept while it moves on, or both parts whole when
// it jumps back to the start. Empty when it did not move.
std::vector<std::pair<double, double>> edgeLightChanges(std::pair<double, double> before,
                                                        std::pair<double, double> after);

// The page slide when the selected agent changes: the new page moves in from
// `distance` (40 after a step forward, -40 after a step back, 0 to fade)
// while fading in; the old one moves to -distance while fading out.
inline constexpr double pageSlideDistance = 40;
inline constexpr int pageSlideMilliseconds = 220;
struct PageSlide {
    double incomingOffset = 0;
    double incomingOpacity = 1;
    double outgoingOffset = 0;
    double outgoingOpacity = 0;
};
double pageSlideStart(std::int64_t browseDirection);
// At eased progress t in [0, 1].
PageSlide pageSlide(double t, double distance);

}  // namespace AgentsCardTexts

}  // namespace perchlight
