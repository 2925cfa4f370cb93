/*
 * Checks the settings that tie one modifier key to each of two scroll targets, apps and favorites.
 * The constructor, the setter and JSON loading must all keep the two keys distinct, and the lookup
 * then turns the held modifiers into a target or nothing.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/app_switch_scroll_settings.h"

using namespace perchlight;

namespace {

using Modifier = AppSwitchScrollSettings::Modifier;
using Target = AppSwitchScrollSettings::Target;
using Modifiers = AppSwitchShortcut::Modifiers;

}  // namespace

TEST(AppSwitchScrollSettingsTest, TwoTargetsNeverShareAKey) {
    // On a clash apps keeps the key and favorites is turned off.
    const AppSwitchScrollSettings same(Modifier::shift, Modifier::shift);
    EXPECT_EQ(same.apps(), Modifier::shift);
    EXPECT_EQ(same.favorites(), Modifier::disabled);
    // Disabled is the one value both targets may hold.
    const AppSwitchScrollSettings off(Modifier::disabled, Modifier::disabled);
    EXPECT_EQ(off.favorites(), Modifier::disabled);

    // The defaults are control for apps and option for favorites. Giving apps the key that
    // favorites holds swaps them, so favorites ends up with control.
    AppSwitchScrollSettings swapped;
    swapped.set(Modifier::option, Target::apps);
    EXPECT_EQ(swapped, AppSwitchScrollSettings(Modifier::option, Modifier::control));

    AppSwitchScrollSettings disabling;
    disabling.set(Modifier::disabled, Target::apps);
    // Apps is already disabled here. Treating that as a clash would swap and hand option back to
    // apps, so disabled must be exempt from swapping.
    disabling.set(Modifier::disabled, Target::favorites);
    EXPECT_EQ(disabling.apps(), Modifier::disabled);
    EXPECT_EQ(disabling.favorites(), Modifier::disabled);
    disabling.set(Modifier::command, Target::favorites);
    EXPECT_EQ(disabling, AppSwitchScrollSettings(Modifier::disabled, Modifier::command));
}

TEST(AppSwitchScrollSettingsTest, HeldModifiersSelectATarget) {
    const auto control = Modifiers::control(), option = Modifiers::option(), shift = Modifiers::shift();
    const AppSwitchScrollSettings standard;
    EXPECT_EQ(standard.target(control), Target::apps);
    EXPECT_EQ(standard.target(control | shift), Target::apps);
    EXPECT_EQ(standard.target(option), Target::favorites);
    // With the keys of both targets held the choice is ambiguous, so neither wins.
    EXPECT_EQ(standard.target(control | option), std::nullopt);
    EXPECT_EQ(standard.target(shift), std::nullopt);
    EXPECT_EQ(standard.target(Modifiers::none()), std::nullopt);

    EXPECT_TRUE(AppSwitchScrollSettings::matches(Modifier::shift, shift));
    // Shift as the chosen key must be held alone, while the other keys tolerate an extra shift, as
    // command does below.
    EXPECT_FALSE(AppSwitchScrollSettings::matches(Modifier::shift, shift | control));
    EXPECT_FALSE(AppSwitchScrollSettings::matches(Modifier::control, shift));
    // An empty set must not match disabled, or scrolling with no key held would select a target
    // that is turned off.
    EXPECT_FALSE(AppSwitchScrollSettings::matches(Modifier::disabled, Modifiers::none()));
    EXPECT_TRUE(AppSwitchScrollSettings::matches(Modifier::command, Modifiers::command() | shift));
}

TEST(AppSwitchScrollSettingsTest, TitlesAndStoredValues) {
    const std::tuple<Modifier, const char*, const char*> rows[] = {
        {Modifier::disabled, "disabled", "Off"}, {Modifier::control, "control", "Ctrl"},
        {Modifier::option, "option", "Alt"},     {Modifier::shift, "shift", "Shift"},
        {Modifier::command, "command", "Super"},
    };
    // Rows are compared by index, so their order must follow allModifiers.
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto& [modifier, raw, title] = rows[i];
        EXPECT_EQ(AppSwitchScrollSettings::allModifiers[i], modifier);
        EXPECT_EQ(toString(modifier), raw);
        EXPECT_EQ(scrollModifierTitle(modifier), title);
        EXPECT_EQ(scrollModifierFromString(raw), modifier);
    }
}

TEST(AppSwitchScrollSettingsTest, JsonFormRoundTrips) {
    EXPECT_EQ(nlohmann::json(AppSwitchScrollSettings::standard()).dump(), R"({"apps":"control","favorites":"option"})");
    for (const auto& settings : {AppSwitchScrollSettings(Modifier::command, Modifier::shift),
                                 AppSwitchScrollSettings(Modifier::disabled, Modifier::disabled)}) {
        EXPECT_EQ(nlohmann::json::parse(nlohmann::json(settings).dump()).get<AppSwitchScrollSettings>(), settings);
    }
    // Loading applies the same clash rule as the constructor instead of rejecting the record.
    EXPECT_EQ(nlohmann::json::parse(R"({"apps":"shift","favorites":"shift"})").get<AppSwitchScrollSettings>(),
              AppSwitchScrollSettings(Modifier::shift, Modifier::disabled));
    // Both fields are required, must be strings and are case-sensitive. A bad value throws the
    // JSON library's exception, not a silent default.
    for (const char* text : {R"({"apps":"control"})", R"({"favorites":"option"})",
                             R"({"apps":"Control","favorites":"option"})", R"({"apps":1,"favorites":"option"})"}) {
        EXPECT_THROW((void)nlohmann::json::parse(text).get<AppSwitchScrollSettings>(), nlohmann::json::exception)
            << text;
    }
}
