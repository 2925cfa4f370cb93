#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "core/date.h"

namespace perchlight {

// What is remembered about one event id across relaunches.
struct SmartFocusReceipt {
    Date date;  // when it was written or last upgraded (wall clock)
    bool acknowledged = false;  // the user dealt with the event; false: only shown

    friend bool operator==(const SmartFocusReceipt&, const SmartFocusReceipt&) = default;
};

// The receipts of shown and dealt-with events: at most 256, newest dates kept.
// Media and agent events are never remembered: their ids are made fresh for
// every occurrence, so a receipt could never match again.
class SmartFocusReceipts {
public:
    static constexpr std::size_t capacity = 256;

    static bool isRemembered(std::string_view id);

    // Stores a receipt dated `now`. An existing receipt only ever upgrades from
    // shown to acknowledged. Returns whether anything changed.
    bool record(const std::string& id, bool acknowledged, Date now);

    std::optional<SmartFocusReceipt> receipt(const std::string& id) const;
    bool contains(const std::string& id) const { return entries_.contains(id); }
    bool isAcknowledged(const std::string& id) const;
    const std::map<std::string, SmartFocusReceipt>& entries() const { return entries_; }
    std::size_t size() const { return entries_.size(); }

    // {"<id>": {"date": <seconds since 2001>, "acknowledged": <bool>}, ...};
    // ids that are not UTF-8 are left out.
    nlohmann::json toJson() const;
    // nullopt unless the whole value has that form.
    static std::optional<SmartFocusReceipts> fromJson(const nlohmann::json& json);

private:
    void trim();

    std::map<std::string, SmartFocusReceipt> entries_;
};

}  // namespace perchlight
