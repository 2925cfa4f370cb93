#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/corner_app.h"

namespace perchlight {

// The user's favourite cards in the user's order, each at most once. A
// favourite may be disabled; it keeps its place and is skipped when stepping.
class FavoriteApps {
public:
    FavoriteApps() = default;
    // Keeps the given order; a repeated card keeps its first place.
    explicit FavoriteApps(const std::vector<CornerApp>& order);
    // The favourites of a first launch: Media, Agents, AI Usage.
    static FavoriteApps standard();

    const std::vector<CornerApp>& order() const { return order_; }
    bool contains(CornerApp app) const;

    // True appends a new favourite at the end (an existing one keeps its
    // place); false removes it.
    void setFavorite(CornerApp app, bool favorite);
    // Swaps a card with its neighbour: -1 towards the front, +1 towards the
    // back. Other offsets and moves off either end do nothing.
    void move(CornerApp app, int offset);

    // The favourites among the enabled cards, in favourite order.
    std::vector<CornerApp> available(const std::set<CornerApp>& enabled) const;
    // The favourite to switch to by a signed step, wrapping among the enabled
    // favourites; from a card that is not one of them, the first (forward) or
    // last (backward). None with fewer than two candidates or a step of 0.
    std::optional<CornerApp> app(std::optional<CornerApp> from, const std::set<CornerApp>& enabled, int step) const;
    std::optional<CornerApp> next(std::optional<CornerApp> from, const std::set<CornerApp>& enabled) const {
        return app(from, enabled, 1);
    }

    // The stored form: the cards' stored values in order. Reading drops
    // unknown names and repeats; an empty list means no favourites.
    std::vector<std::string> storedNames() const;
    static FavoriteApps fromStoredNames(const std::vector<std::string>& names);

    friend bool operator==(const FavoriteApps&, const FavoriteApps&) = default;

private:
    std::vector<CornerApp> order_;
};

}  // namespace perchlight
