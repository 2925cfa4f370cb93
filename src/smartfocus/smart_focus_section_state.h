#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/corner_app.h"
#include "core/playback_snapshot.h"
#include "core/smart_focus_settings.h"

namespace perchlight {

// A media source the user can leave out of previews: the parent
// application's identifier (else the player's own) and a name to show.
struct SmartFocusMediaSource {
    std::string id;
    std::string name;
    bool included = true;
    friend bool operator==(const SmartFocusMediaSource&, const SmartFocusMediaSource&) = default;
};

// One source per application among the players, plus every excluded source
// no player provides any more (so it can be included again), sorted by name
// in plain byte order.
std::vector<SmartFocusMediaSource> smartFocusMediaSources(const std::vector<PlaybackSnapshot>& players,
                                                          const SmartFocusSettings& settings);

// What the Smart Focus settings section shows.
struct SmartFocusSectionState {
    struct CardRow {
        CornerApp app;
        SmartFocusMode mode;
        // A card that is not enabled keeps its mode but cannot change it.
        bool enabled;
        friend bool operator==(const CardRow&, const CardRow&) = default;
    };

    bool enabled = false;
    // The rest is shown only while Smart Focus is on.
    std::vector<CardRow> cards;
    bool peekTimerWarning = false;
    std::optional<CornerApp> heldApp;
    std::vector<SmartFocusMediaSource> mediaSources;
    friend bool operator==(const SmartFocusSectionState&, const SmartFocusSectionState&) = default;
};

SmartFocusSectionState smartFocusSectionState(const SmartFocusSettings& settings,
                                              const std::set<CornerApp>& enabledApps,
                                              const std::vector<PlaybackSnapshot>& players);

// "Staying on Timer".
std::string smartFocusHeldText(CornerApp app);

}  // namespace perchlight
