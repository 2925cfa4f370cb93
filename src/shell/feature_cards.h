#pragma once

namespace perchlight {

class CornerCardRegistry;

// Adds the cards whose features this build has: media, Pomodoro, timer and
// system stats. Each card follows the model (corner, shape, colour scheme)
// and its own service by itself.
void addFeatureCards(CornerCardRegistry& registry);

}  // namespace perchlight
