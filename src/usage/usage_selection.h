#pragma once

#include <map>
#include <optional>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "usage/usage_records.h"

namespace perchlight {

// Which provider the AI Usage card shows and each provider's chosen account.
// It holds account ids only; every operation gets the current account list.
struct AIUsageSelection {
    AIProvider provider = AIProvider::codex;
    std::map<AIProvider, Uuid> accounts;

    // The providers with accounts, in fixed order; both when none has any.
    static std::vector<AIProvider> providers(const std::vector<AIUsageAccount>& in);

    std::optional<AIUsageAccount> selected(const std::vector<AIUsageAccount>& in) const;
    void select(const AIUsageAccount& account);
    void normalize(const std::vector<AIUsageAccount>& accounts);
    void browseProviders(int step, const std::vector<AIUsageAccount>& in);
    void browseAccounts(int step, const std::vector<AIUsageAccount>& in);

    friend bool operator==(const AIUsageSelection&, const AIUsageSelection&) = default;
};

// {"provider": "codex", "accounts": ["claude", "<UUID>", "codex", "<UUID>"]}
void to_json(nlohmann::json& json, const AIUsageSelection& selection);
void from_json(const nlohmann::json& json, AIUsageSelection& selection);

}  // namespace perchlight
