/*
 * Keeps an ordered list of cards without repeats and steps through those of them that are enabled.
 * Building from a list or from stored names goes through `setFavorite`, which is where repeats are
 * dropped. Stepping first filters the list by the enabled set, so positions count enabled
 * favourites only and the stored order is left untouched.
 */
#include "core/favorite_apps.h"

#include <algorithm>

namespace perchlight {

FavoriteApps::FavoriteApps(const std::vector<CornerApp>& order) {
    for (const CornerApp app : order) setFavorite(app, true);
}

FavoriteApps FavoriteApps::standard() {
    return FavoriteApps({CornerApp::media, CornerApp::agents, CornerApp::aiUsage});
}

bool FavoriteApps::contains(CornerApp app) const {
    return std::find(order_.begin(), order_.end(), app) != order_.end();
}

void FavoriteApps::setFavorite(CornerApp app, bool favorite) {
    if (favorite) {
        if (!contains(app)) order_.push_back(app);
    } else {
        // `remove` keeps the order of the remaining cards; a card that is not in the list changes
        // nothing.
        order_.erase(std::remove(order_.begin(), order_.end(), app), order_.end());
    }
}

void FavoriteApps::move(CornerApp app, int offset) {
    if (offset != 1 && offset != -1) return;
    const auto found = std::find(order_.begin(), order_.end(), app);
    if (found == order_.end()) return;
    // Signed, so that moving the first card forward gives a target of -1, which the range check
    // below catches.
    const auto index = static_cast<long>(found - order_.begin());
    const long target = index + offset;
    if (target < 0 || target >= static_cast<long>(order_.size())) return;
    std::swap(order_[static_cast<std::size_t>(index)], order_[static_cast<std::size_t>(target)]);
}

std::vector<CornerApp> FavoriteApps::available(const std::set<CornerApp>& enabled) const {
    std::vector<CornerApp> result;
    std::copy_if(order_.begin(), order_.end(), std::back_inserter(result),
                 [&enabled](CornerApp app) { return enabled.count(app) != 0; });
    return result;
}

std::optional<CornerApp> FavoriteApps::app(std::optional<CornerApp> from, const std::set<CornerApp>& enabled,
                                           int step) const {
    const std::vector<CornerApp> candidates = available(enabled);
    const long n = static_cast<long>(candidates.size());
    // Leaving here with fewer than two candidates also keeps the remainder below from dividing by
    // zero.
    if (n < 2 || step == 0) return std::nullopt;
    const auto current = from ? std::find(candidates.begin(), candidates.end(), *from) : candidates.end();
    if (current == candidates.end()) return step < 0 ? candidates.back() : candidates.front();
    const long i = static_cast<long>(current - candidates.begin());
    // The C++ remainder takes the sign of the step, so `n` is added before the second one. With 3
    // candidates, i = 0 and step = -4: -4 % 3 is -1, and (0 - 1 + 3) % 3 gives 2, the last card.
    const long target = ((i + (static_cast<long>(step) % n)) + n) % n;
    return candidates[static_cast<std::size_t>(target)];
}

std::vector<std::string> FavoriteApps::storedNames() const {
    std::vector<std::string> names;
    for (const CornerApp app : order_) names.emplace_back(toString(app));
    return names;
}

FavoriteApps FavoriteApps::fromStoredNames(const std::vector<std::string>& names) {
    std::vector<CornerApp> apps;
    for (const auto& name : names) {
        if (const auto app = cornerAppFromString(name)) apps.push_back(*app);
    }
    return FavoriteApps(apps);
}

}  // namespace perchlight
