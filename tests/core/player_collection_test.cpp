/*
 * Checks a list of media players kept up to date by events, with one player selected and one named
 * as default by the system. `update` merges an event into the list and then settles the selection;
 * its second argument says whether to follow the system's player. `select` and `cycle` move the
 * selection between events. Each update is judged against the state left by the one before, so the
 * order of calls within a test matters.
 */
#include <gtest/gtest.h>

#include "core/player_collection.h"

using namespace perchlight;

namespace {

// Players named by a letter: process 1 for A, 2 for B ... of bundle "app".
PlaybackSnapshot p(char name, std::optional<bool> playing = std::nullopt) {
    PlaybackSnapshot s;
    // Counting from 1 keeps A off process 0, which would have no player id.
    s.processIdentifier = name - 'A' + 1;
    s.bundleIdentifier = "app";
    s.title = std::string(1, name);
    s.playing = playing;
    return s;
}

// Has to match the id a snapshot from `p` gives itself, process then bundle: C is "3:app".
std::string id(char name) { return std::to_string(name - 'A' + 1) + ":app"; }

// The default need not be among the players, which lets a test name an unlisted one.
PlayerEvent ev(std::vector<PlaybackSnapshot> players, std::optional<char> defaultPlayer = std::nullopt) {
    return PlayerEvent(std::move(players), defaultPlayer ? std::optional(id(*defaultPlayer)) : std::nullopt);
}

std::string order(const PlayerCollection& c) {
    std::string out;
    for (const auto& player : c.players) out += player.title.value_or("?");
    return out;
}

}  // namespace

TEST(PlayerCollectionTest, KeepsPlacesAppendsNewcomersDropsTheGone) {
    PlayerCollection c;
    c.update(ev({p('A'), p('B')}), true);
    // The event lists C first, but A and B keep their places and C is appended.
    c.update(ev({p('C'), p('B', true), p('A')}), true);
    EXPECT_EQ(order(c), "ABC");
    EXPECT_EQ(c.players[1].playing, true) << "a player that stays takes its new state";
    c.update(ev({p('C'), p('A')}), true);
    EXPECT_EQ(order(c), "AC");
}

TEST(PlayerCollectionTest, SelectionFallsBackToTheDefaultWhenTheSelectedPlayerVanishes) {
    // Both modes are run because a vanished selection has to be replaced even when the system's
    // player is not followed.
    for (const bool follows : {true, false}) {
        PlayerCollection c;
        c.update(ev({p('A'), p('B'), p('C', true)}, 'C'), follows);
        ASSERT_TRUE(c.select(id('B')));
        c.update(ev({p('C', true), p('A')}, 'C'), follows);
        EXPECT_EQ(order(c), "AC");
        EXPECT_EQ(c.selectedID, id('C')) << follows;
    }
}

TEST(PlayerCollectionTest, FollowingKeepsTheUsersChoiceUntilTheSystemPlayerChangesOrStarts) {
    PlayerCollection c;
    c.update(ev({p('A', true), p('B', false)}, 'A'), true);
    EXPECT_EQ(c.selectedID, id('A'));
    ASSERT_TRUE(c.select(id('B')));
    c.update(ev({p('A', true), p('B', false)}, 'A'), true);
    EXPECT_EQ(c.selectedID, id('B')) << "the default keeps playing: the user's choice stays";

    // Pausing the default does not move the selection; the change from paused to playing in the
    // next event does.
    c.update(ev({p('A', false), p('B', false)}, 'A'), true);
    EXPECT_EQ(c.selectedID, id('B'));
    c.update(ev({p('A', true), p('B', false)}, 'A'), true);
    EXPECT_EQ(c.selectedID, id('A')) << "the default started playing again";

    ASSERT_TRUE(c.select(id('B')));
    // B is already selected, but this event also makes it the system's player, so naming A in the
    // next one counts as a switch.
    c.update(ev({p('A', true), p('B', false)}, 'B'), true);
    EXPECT_EQ(c.selectedID, id('B'));
    c.update(ev({p('A', true), p('B', false)}, 'A'), true);
    EXPECT_EQ(c.selectedID, id('A')) << "the system switched players, playing or not";
}

TEST(PlayerCollectionTest, StartingCountsOnlyFromAnExplicitPause) {
    PlayerCollection c;
    c.update(ev({p('A'), p('B', false)}, 'A'), true);
    ASSERT_TRUE(c.select(id('B')));
    c.update(ev({p('A', true), p('B', false)}, 'A'), true);
    EXPECT_EQ(c.selectedID, id('B')) << "an absent playing flag before does not count as paused";
}

TEST(PlayerCollectionTest, NotFollowingIgnoresANewSystemPlayer) {
    PlayerCollection c;
    // The first event has no earlier selection to keep, so the default is taken even without
    // following.
    c.update(ev({p('B', false), p('C', false)}, 'B'), false);
    EXPECT_EQ(c.selectedID, id('B'));
    c.update(ev({p('B', false), p('C', true)}, 'C'), false);
    EXPECT_EQ(c.selectedID, id('B'));
    // The system's player is still recorded, though the selection stays on B.
    EXPECT_EQ(c.systemID, id('C'));
}

TEST(PlayerCollectionTest, WithoutADefaultThePlayingOrFirstPlayerIsChosen) {
    PlayerCollection c;
    // B and C both play, and the earlier one in the list wins.
    c.update(ev({p('A', false), p('B', true), p('C', true)}), true);
    EXPECT_EQ(c.selectedID, id('B'));

    PlayerCollection quiet;
    // Nobody plays, an absent flag included, so the first in the list is taken.
    quiet.update(ev({p('A', false), p('B')}), true);
    EXPECT_EQ(quiet.selectedID, id('A'));

    PlayerCollection unknownDefault;
    unknownDefault.update(ev({p('A'), p('B', true)}, 'Z'), true);
    EXPECT_EQ(unknownDefault.selectedID, id('B')) << "a default that is not listed counts as none";
    EXPECT_EQ(unknownDefault.systemID, id('Z'));
}

TEST(PlayerCollectionTest, AnEmptyEventEmptiesEverything) {
    PlayerCollection c;
    c.update(ev({p('A', true)}, 'A'), true);
    // The event still names a default, which is kept as `systemID` although no such player is
    // listed.
    c.update(PlayerEvent({}, std::string("1:app")), true);
    EXPECT_TRUE(c.players.empty());
    EXPECT_EQ(c.selectedID, std::nullopt);
    EXPECT_EQ(c.selected(), nullptr);
    EXPECT_EQ(c.systemID, "1:app");
}

TEST(PlayerCollectionTest, CyclingWrapsAroundAndRefusesWholeTurns) {
    PlayerCollection c;
    c.update(ev({p('A'), p('B'), p('C')}), true);
    ASSERT_TRUE(c.select(id('C')));
    EXPECT_TRUE(c.cycle(1));
    EXPECT_EQ(c.selectedIndex(), 0u);
    EXPECT_TRUE(c.cycle(-1));
    EXPECT_EQ(c.selectedIndex(), 2u);
    // With three players, 3 and -6 would land on the player already selected, so they are refused
    // and nothing changes.
    EXPECT_FALSE(c.cycle(3));
    EXPECT_FALSE(c.cycle(-6));
    // From index 2, -4 gives -2, which wraps to 1; then 7 gives 8, which wraps to 2.
    EXPECT_TRUE(c.cycle(-4));
    EXPECT_EQ(c.selectedIndex(), 1u);
    EXPECT_TRUE(c.cycle(7));
    EXPECT_EQ(c.selectedIndex(), 2u);

    PlayerCollection single;
    single.update(ev({p('A')}), true);
    // With one player every step is a whole turn.
    EXPECT_FALSE(single.cycle(1));
    EXPECT_FALSE(single.cycle(-1));
}

TEST(PlayerCollectionTest, SelectNeedsAListedPlayer) {
    PlayerCollection c;
    c.update(ev({p('A'), p('B')}), true);
    // A refused id leaves the selection as it was.
    EXPECT_FALSE(c.select("9:app"));
    EXPECT_EQ(c.selectedID, id('A'));
    EXPECT_TRUE(c.select(id('B')));
    EXPECT_EQ(c.selected()->title, "B");
}

TEST(PlayerCollectionTest, ARepeatedIdentityBuiltByOtherMeansKeepsTheFirst) {
    PlayerCollection c;
    // The twin has the same process and bundle as A; the title is no part of the identity, so it
    // counts as a repeat.
    auto twin = p('A');
    twin.title = "twin";
    c.update(ev({p('A'), twin}), true);
    EXPECT_EQ(order(c), "A");
}
