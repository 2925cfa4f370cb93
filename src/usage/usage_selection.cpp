/*
 * Keeps a provider and one remembered account id per provider in step with an account list that
 * the caller passes in anew each time. Looking up does not change the selection: a remembered id
 * that is gone from the list falls back to the provider's first account. Normalizing writes that
 * fallback into the map, and browsing moves the provider or the account with wrap-around. The JSON
 * functions store the map as a flat array of alternating provider and id.
 */
#include "usage/usage_selection.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "usage/usage_json.h"

namespace perchlight {

namespace {

std::vector<AIUsageAccount> accountsOf(AIProvider provider, const std::vector<AIUsageAccount>& in) {
    std::vector<AIUsageAccount> result;
    for (const auto& account : in)
        if (account.provider == provider) result.push_back(account);
    return result;
}

// (index + step) wrapped into 0..<count, for steps of any size and sign.
std::size_t wrapped(std::size_t index, int step, std::size_t count) {
    // The count must not be zero, since it is the divisor; callers return early on an empty list
    // or use one that has a fallback. The remainder keeps the sign of step, so n is added before
    // the last modulo: index 0, step -1, count 3 gives (0 - 1 + 3) % 3 = 2.
    const long long n = static_cast<long long>(count);
    return static_cast<std::size_t>((static_cast<long long>(index) + (step % n) + n) % n);
}

}  // namespace

std::vector<AIProvider> AIUsageSelection::providers(const std::vector<AIUsageAccount>& in) {
    std::vector<AIProvider> result;
    for (const AIProvider provider : allAIProviders)
        if (std::any_of(in.begin(), in.end(), [&](const auto& account) { return account.provider == provider; }))
            result.push_back(provider);
    // This fallback lets normalize call front() and browseProviders index the list without a check
    // for an empty one.
    if (result.empty()) result.assign(allAIProviders.begin(), allAIProviders.end());
    return result;
}

std::optional<AIUsageAccount> AIUsageSelection::selected(const std::vector<AIUsageAccount>& in) const {
    const auto own = accountsOf(provider, in);
    if (own.empty()) return std::nullopt;
    if (const auto entry = accounts.find(provider); entry != accounts.end())
        for (const auto& account : own)
            if (account.id == entry->second) return account;
    return own.front();
}

void AIUsageSelection::select(const AIUsageAccount& account) {
    provider = account.provider;
    accounts[account.provider] = account.id;
}

void AIUsageSelection::normalize(const std::vector<AIUsageAccount>& in) {
    const auto offered = providers(in);
    if (std::find(offered.begin(), offered.end(), provider) == offered.end()) provider = offered.front();
    // Walks all providers rather than only the shown one, so the id of a vanished account is
    // replaced by the first remaining one, or erased when the provider has none left.
    for (const AIProvider each : allAIProviders) {
        const auto own = accountsOf(each, in);
        if (own.empty()) {
            accounts.erase(each);
            continue;
        }
        const auto entry = accounts.find(each);
        const bool known = entry != accounts.end() &&
                           std::any_of(own.begin(), own.end(), [&](const auto& a) { return a.id == entry->second; });
        if (!known) accounts[each] = own.front().id;
    }
}

void AIUsageSelection::browseProviders(int step, const std::vector<AIUsageAccount>& in) {
    const auto offered = providers(in);
    const auto found = std::find(offered.begin(), offered.end(), provider);
    const std::size_t index = found == offered.end() ? 0 : static_cast<std::size_t>(found - offered.begin());
    provider = offered[wrapped(index, step, offered.size())];
    // The provider moved to may have no id stored yet, so its entry is filled in here.
    normalize(in);
}

void AIUsageSelection::browseAccounts(int step, const std::vector<AIUsageAccount>& in) {
    const auto own = accountsOf(provider, in);
    if (own.empty()) return;
    std::size_t index = 0;
    if (const auto current = selected(in))
        for (std::size_t i = 0; i < own.size(); ++i)
            if (own[i].id == current->id) index = i;
    accounts[provider] = own[wrapped(index, step, own.size())].id;
}

void to_json(nlohmann::json& json, const AIUsageSelection& selection) {
    nlohmann::json pairs = nlohmann::json::array();
    for (const auto& [provider, id] : selection.accounts) {
        pairs.push_back(toString(provider));
        pairs.push_back(id.text());
    }
    json = nlohmann::json{{"provider", toString(selection.provider)}, {"accounts", pairs}};
}

void from_json(const nlohmann::json& json, AIUsageSelection& selection) {
    // Parsed into a separate value, so a throw on a bad key, an odd length or a bad id leaves the
    // caller's selection as it was. A provider listed twice keeps its last id.
    AIUsageSelection read;
    read.provider = usage_json::required(json, "provider").get<AIProvider>();
    const auto& pairs = usage_json::required(json, "accounts");
    if (!pairs.is_array() || pairs.size() % 2 != 0)
        usage_json::failRecord(pairs, "accounts must be provider and id pairs");
    for (std::size_t i = 0; i < pairs.size(); i += 2)
        read.accounts[pairs[i].get<AIProvider>()] = pairs[i + 1].get<Uuid>();
    selection = std::move(read);
}

}  // namespace perchlight
