#pragma once

#include <optional>
#include <set>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/corner_app.h"

namespace perchlight {

// Which cards the user has turned on and which one is selected. Every
// operation keeps the selection inside the enabled set (and present unless the
// set is empty); only a record read from storage may break that, so consumers
// normalise before use.
struct CornerApps {
    std::set<CornerApp> enabled;  // iterates in card order
    std::optional<CornerApp> selected;

    CornerApps() = default;
    // Normalises: the given selection when it is enabled, else the first
    // enabled card in card order, else none.
    CornerApps(std::set<CornerApp> enabled, std::optional<CornerApp> selected);
    // Takes both values as they are (what decoding does).
    static CornerApps unnormalized(std::set<CornerApp> enabled, std::optional<CornerApp> selected);
    // What the settings store uses when nothing readable is stored.
    static CornerApps standard();

    bool isEnabled(CornerApp app) const { return enabled.count(app) != 0; }
    // The enabled cards in card order.
    std::vector<CornerApp> ordered() const;
    // Turns one card on or off, then repairs the selection.
    void setEnabled(CornerApp app, bool on);
    // Selects an enabled card; a disabled one is ignored.
    void select(CornerApp app);
    // Moves the selection to the next enabled card, wrapping.
    void cycle();

    friend bool operator==(const CornerApps&, const CornerApps&) = default;
};

// JSON form: {"enabled": ["media", ...], "selected": "media"}; "selected" is
// written only when present. Reading needs "enabled" with known cards only and
// keeps the selection as stored, even a disabled one.
void to_json(nlohmann::json& json, const CornerApps& apps);
void from_json(const nlohmann::json& json, CornerApps& apps);

}  // namespace perchlight
