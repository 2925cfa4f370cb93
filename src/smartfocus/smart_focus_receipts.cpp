/*
 * Holds a bounded map from event id to receipt and converts it to and from JSON. The two ways in,
 * record and fromJson, both filter ids through isRemembered and finish with trim, so neither
 * leaves a media or agent id or more than capacity entries behind. A malformed entry makes
 * fromJson give up the whole value, while an id of the wrong kind is merely skipped.
 */
#include "smartfocus/smart_focus_receipts.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/outside_json.h"

namespace perchlight {

bool SmartFocusReceipts::isRemembered(std::string_view id) {
    return !id.starts_with("media:") && !id.starts_with("agent:");
}

bool SmartFocusReceipts::record(const std::string& id, bool acknowledged, Date now) {
    if (!isRemembered(id)) return false;
    const auto existing = entries_.find(id);
    // Two cases go on: an id without a receipt, and the acknowledgement of one that was only
    // shown. Showing an event again therefore keeps the old date and does not move it up in the
    // order trim uses.
    if (existing != entries_.end() && (!acknowledged || existing->second.acknowledged)) return false;
    entries_[id] = SmartFocusReceipt{now, acknowledged};
    trim();
    return true;
}

std::optional<SmartFocusReceipt> SmartFocusReceipts::receipt(const std::string& id) const {
    const auto found = entries_.find(id);
    if (found == entries_.end()) return std::nullopt;
    return found->second;
}

bool SmartFocusReceipts::isAcknowledged(const std::string& id) const {
    const auto found = entries_.find(id);
    return found != entries_.end() && found->second.acknowledged;
}

void SmartFocusReceipts::trim() {
    if (entries_.size() <= capacity) return;
    std::vector<std::map<std::string, SmartFocusReceipt>::const_iterator> order;
    order.reserve(entries_.size());
    // The map is walked in ascending id order, which the stable sort needs for its rule on equal
    // dates.
    for (auto it = entries_.cbegin(); it != entries_.cend(); ++it) order.push_back(it);
    // Newest first; among equal dates the smaller id stays.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& lhs, const auto& rhs) { return lhs->second.date > rhs->second.date; });
    // The ids are copied so that they outlive the entries being erased. With 258 entries, those at
    // positions 256 and 257 of the order go.
    std::vector<std::string> dropped;
    for (std::size_t index = capacity; index < order.size(); ++index) dropped.push_back(order[index]->first);
    for (const auto& id : dropped) entries_.erase(id);
}

nlohmann::json SmartFocusReceipts::toJson() const {
    nlohmann::json json = nlohmann::json::object();
    for (const auto& [id, receipt] : entries_) {
        // An id that is not UTF-8 (from a file name) cannot be JSON text: its
        // receipt lasts this run only, and the others are still stored.
        if (!outside_json::encode(nlohmann::json(id))) continue;
        json[id] = {{"date", receipt.date.sinceReference}, {"acknowledged", receipt.acknowledged}};
    }
    return json;
}

std::optional<SmartFocusReceipts> SmartFocusReceipts::fromJson(const nlohmann::json& json) {
    if (!json.is_object()) return std::nullopt;
    SmartFocusReceipts receipts;
    for (const auto& [id, value] : json.items()) {
        if (!value.is_object()) return std::nullopt;
        const auto date = value.find("date");
        const auto acknowledged = value.find("acknowledged");
        if (date == value.end() || !date->is_number() || acknowledged == value.end() || !acknowledged->is_boolean()) {
            return std::nullopt;
        }
        const double seconds = date->get<double>();
        // A NaN date would leave the comparison in trim without a consistent order.
        if (!std::isfinite(seconds)) return std::nullopt;
        // Hand-edited data may hold ids that are never remembered; keep the
        // invariant rather than reject the rest.
        if (!isRemembered(id)) continue;
        receipts.entries_[id] = SmartFocusReceipt{Date{seconds}, acknowledged->get<bool>()};
    }
    // The loop sets no limit on the number of entries, so the capacity is enforced here.
    receipts.trim();
    return receipts;
}

}  // namespace perchlight
