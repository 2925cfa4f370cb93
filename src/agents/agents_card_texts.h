#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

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
// The part of the inner edge the moving light covers at phase p, as
// fractions; the whole edge, standing still, under reduce motion.
std::pair<double, double> edgeLightPart(double phase, bool reduceMotion);

}  // namespace AgentsCardTexts

}  // namespace perchlight
