/*
 * Maintains the set of enabled cards and the selected one, and stores both as JSON. The
 * normalising constructor, setEnabled and cycle repair a selection that is missing or disabled,
 * falling back to the first enabled card. Decoding skips that repair by going through
 * unnormalized, so a freshly read record can hold a disabled selection until one of them runs.
 */
#include "core/corner_apps.h"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace perchlight {

CornerApps::CornerApps(std::set<CornerApp> enabledApps, std::optional<CornerApp> selection)
    : enabled(std::move(enabledApps)) {
    if (selection && isEnabled(*selection)) {
        selected = selection;
    } else if (!enabled.empty()) {
        // The set sorts by enumerator value, so its first element is the first card in declaration
        // order.
        selected = *enabled.begin();
    }
}

CornerApps CornerApps::unnormalized(std::set<CornerApp> enabled, std::optional<CornerApp> selected) {
    // Assigns the fields one by one because the two-argument constructor would repair the
    // selection.
    CornerApps apps;
    apps.enabled = std::move(enabled);
    apps.selected = selected;
    return apps;
}

CornerApps CornerApps::standard() { return CornerApps({CornerApp::media, CornerApp::pomodoro}, CornerApp::media); }

std::vector<CornerApp> CornerApps::ordered() const { return {enabled.begin(), enabled.end()}; }

void CornerApps::setEnabled(CornerApp app, bool on) {
    if (on) {
        enabled.insert(app);
    } else {
        enabled.erase(app);
    }
    // Runs after turning on as well, so it also mends a bad selection that came from storage. With
    // media and timer enabled and timer selected, turning timer off selects media.
    if (selected && isEnabled(*selected)) return;
    selected = enabled.empty() ? std::nullopt : std::optional(*enabled.begin());
}

void CornerApps::select(CornerApp app) {
    if (isEnabled(app)) selected = app;
}

void CornerApps::cycle() {
    const std::vector<CornerApp> list = ordered();
    if (list.empty()) {
        selected.reset();
        return;
    }
    // A missing or disabled selection becomes list.end(), which makes the cycle start at the first
    // card.
    const auto current = selected ? std::find(list.begin(), list.end(), *selected) : list.end();
    // With three cards, index 2 moves to (2 + 1) % 3 = 0.
    const std::size_t next =
        current == list.end() ? 0 : (static_cast<std::size_t>(current - list.begin()) + 1) % list.size();
    selected = list[next];
}

void to_json(nlohmann::json& json, const CornerApps& apps) {
    json = nlohmann::json::object();
    json["enabled"] = apps.ordered();
    if (apps.selected) json["selected"] = *apps.selected;
}

void from_json(const nlohmann::json& json, CornerApps& apps) {
    const auto& stored = json.at("enabled");
    if (!stored.is_array()) throw nlohmann::json::type_error::create(302, "enabled must be an array", &json);
    std::set<CornerApp> enabled;
    for (const auto& app : stored) enabled.insert(app.get<CornerApp>());
    std::optional<CornerApp> selected;
    // A missing key and a null both mean no selection, while an unknown card name still fails the
    // read.
    if (const auto found = json.find("selected"); found != json.end() && !found->is_null()) {
        selected = found->get<CornerApp>();
    }
    apps = CornerApps::unnormalized(std::move(enabled), selected);
}

}  // namespace perchlight
