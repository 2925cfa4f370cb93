/*
 * Gathers the settings, the enabled cards and the current players into one plain state value. Its
 * media list joins the sources playing now with those the settings exclude.
 */
#include "smartfocus/smart_focus_section_state.h"

#include <algorithm>
#include <map>

#include "smartfocus/smart_focus_media_events.h"

namespace perchlight {

std::vector<SmartFocusMediaSource> smartFocusMediaSources(const std::vector<PlaybackSnapshot>& players,
                                                          const SmartFocusSettings& settings) {
    // Keyed by source id, so several players of one application give a single row.
    std::map<std::string, std::string> names;
    for (const PlaybackSnapshot& player : players) {
        const std::string id = mediaSource(player);
        if (id.empty()) continue;
        // A later player of the same application renames it.
        names[id] = player.sourceName.value_or(id);
    }
    // Keeps an excluded source in the list while it has no player, under its bare id. try_emplace
    // leaves a name found above untouched.
    for (const std::string& id : settings.excludedMediaSources) names.try_emplace(id, id);
    std::vector<SmartFocusMediaSource> sources;
    sources.reserve(names.size());
    for (const auto& [id, name] : names) sources.push_back({id, name, !settings.excludedMediaSources.contains(id)});
    // The rows arrive in id order, and the stable sort keeps that order among equal names.
    std::stable_sort(sources.begin(), sources.end(),
                     [](const SmartFocusMediaSource& a, const SmartFocusMediaSource& b) { return a.name < b.name; });
    return sources;
}

SmartFocusSectionState smartFocusSectionState(const SmartFocusSettings& settings,
                                              const std::set<CornerApp>& enabledApps,
                                              const std::vector<PlaybackSnapshot>& players) {
    SmartFocusSectionState state;
    state.enabled = settings.enabled;
    // While Smart Focus is off, the remaining fields keep their defaults.
    if (!settings.enabled) return state;
    // A supported app gets a row even when its card is not enabled; the last value tells the two
    // apart.
    for (const CornerApp app : SmartFocusSettings::supportedApps)
        state.cards.push_back({app, settings.mode(app), enabledApps.contains(app)});
    state.peekTimerWarning = settings.peekTimerWarning;
    state.heldApp = settings.heldApp;
    state.mediaSources = smartFocusMediaSources(players, settings);
    return state;
}

std::string smartFocusHeldText(CornerApp app) { return "Staying on " + std::string(cornerAppName(app)); }

}  // namespace perchlight
