/*
 * Checks an ordered list of favourite cards in which a card appears at most once. The tests start
 * from an explicit list or from `standard()`, change it with `setFavorite` or `move`, and compare
 * the whole order each time. The later tests step through the list against a separate set of
 * enabled cards and take it to stored names and back.
 */
#include <gtest/gtest.h>

#include "core/favorite_apps.h"

using namespace perchlight;

namespace {
using enum CornerApp;
using Order = std::vector<CornerApp>;
}  // namespace

TEST(FavoriteAppsTest, BuildingAddingAndRemovingKeepEachCardOnce) {
    EXPECT_EQ(FavoriteApps({timer, timer, media}).order(), (Order{timer, media}));
    FavoriteApps favorites = FavoriteApps::standard();
    EXPECT_EQ(favorites.order(), (Order{media, agents, aiUsage}));
    // Adding a card that is already listed leaves its place alone; a new one goes to the end.
    favorites.setFavorite(agents, true);
    EXPECT_EQ(favorites.order(), (Order{media, agents, aiUsage}));
    favorites.setFavorite(calendar, true);
    EXPECT_EQ(favorites.order(), (Order{media, agents, aiUsage, calendar}));
    // reminders is not listed, so removing it changes nothing and the size stays at 4.
    favorites.setFavorite(reminders, false);
    EXPECT_EQ(favorites.order().size(), 4u);
    favorites.setFavorite(agents, false);
    EXPECT_EQ(favorites.order(), (Order{media, aiUsage, calendar}));
}

TEST(FavoriteAppsTest, MovesOnlyOnePlaceWithinTheList) {
    // Only a move of one place to a neighbour that exists has an effect. Past either end, by 2 or
    // 0, or for an unlisted card, the order stays as it was.
    const struct {
        CornerApp app;
        int offset;
        Order expected;
    } cases[] = {
        {media, -1, {media, agents, aiUsage}}, {aiUsage, 1, {media, agents, aiUsage}},
        {media, 1, {agents, media, aiUsage}},  {aiUsage, -1, {media, aiUsage, agents}},
        {agents, 2, {media, agents, aiUsage}}, {agents, 0, {media, agents, aiUsage}},
        {timer, 1, {media, agents, aiUsage}},
    };
    for (const auto& c : cases) {
        FavoriteApps favorites = FavoriteApps::standard();
        favorites.move(c.app, c.offset);
        EXPECT_EQ(favorites.order(), c.expected) << toString(c.app) << " by " << c.offset;
    }
}

TEST(FavoriteAppsTest, StepsWrapAmongEnabledFavourites) {
    const FavoriteApps favorites = FavoriteApps::standard();
    // timer is enabled but no favourite, and agents is a favourite but not enabled, so steps run
    // over media and aiUsage alone.
    const std::set<CornerApp> enabled{media, aiUsage, timer};
    EXPECT_EQ(favorites.available(enabled), (Order{media, aiUsage}));
    // A start outside that pair enters at the first card going forward and at the last going back.
    // A step of 0 has no answer.
    const struct {
        std::optional<CornerApp> from;
        int step;
        std::optional<CornerApp> expected;
    } cases[] = {
        {aiUsage, 1, media}, {media, -1, aiUsage},        {timer, 1, media},        {timer, -1, aiUsage},
        {agents, 1, media},  {std::nullopt, -3, aiUsage}, {media, 0, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(favorites.app(c.from, enabled, c.step), c.expected);
    EXPECT_EQ(favorites.next(aiUsage, enabled), media);

    const std::set<CornerApp> all{media, agents, aiUsage};
    EXPECT_EQ(favorites.app(media, all, 3), media);
    // Media is at index 0 of three: -4 wraps to 2, aiUsage. From agents at 1, 7 gives 8, which
    // also wraps to 2.
    EXPECT_EQ(favorites.app(media, all, -4), aiUsage);
    EXPECT_EQ(favorites.app(agents, all, 7), aiUsage);
    // With media as the only card to step to, there is nowhere else to go and the answer is none.
    EXPECT_EQ(favorites.app(media, {media, timer}, 1), std::nullopt);
    EXPECT_TRUE(favorites.available({}).empty());
}

TEST(FavoriteAppsTest, StoredNamesDropUnknownNamesAndRepeats) {
    EXPECT_EQ(FavoriteApps::fromStoredNames({"timer", "timer", "radio", "media", "Media"}).order(),
              (Order{timer, media}));
    EXPECT_TRUE(FavoriteApps::fromStoredNames({}).order().empty());
    EXPECT_EQ(FavoriteApps::standard().storedNames(), (std::vector<std::string>{"media", "agents", "aiUsage"}));
    const FavoriteApps favorites({calendar, reminders});
    EXPECT_EQ(FavoriteApps::fromStoredNames(favorites.storedNames()), favorites);
}
