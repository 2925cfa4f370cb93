#pragma once

#include <optional>
#include <string>

#include "usage/usage_records.h"

namespace perchlight {

// The texts the AI Usage card, the mark and the settings page show; pure, so
// that the views only draw them.

// A used share rounded to a whole number, halves away from zero ("43" for 42.5).
std::string usedPercentText(double usedPercent);

// A short duration: whole minutes rounded up (at least one), then "2h 5m" or
// "3d 4h"; capped at 100 years.
std::string compactDuration(double seconds);

// A plan with each word's first letter in upper case and the rest in lower case.
std::string capitalizedPlan(const std::string& plan);

}  // namespace perchlight
