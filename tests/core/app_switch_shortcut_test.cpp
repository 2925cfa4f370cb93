/*
 * Checks a shortcut made of one key and a set of modifier bits, from recording through validation
 * and display to storage. The ordinary constructor normalises a recorded key, while stored() and
 * JSON loading keep the value as it was. Loading can therefore produce a shortcut that is not
 * usable, and validationMessage() is what tells.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/app_switch_shortcut.h"

using namespace perchlight;

namespace {

using Modifiers = AppSwitchShortcut::Modifiers;
// Each modifier is one bit: control 1, option 2, shift 4, command 8. A set's raw value is their
// sum, so control with option is 3 and all four make 15.
const Modifiers control = Modifiers::control();
const Modifiers option = Modifiers::option();
const Modifiers shift = Modifiers::shift();
const Modifiers command = Modifiers::command();

}  // namespace

TEST(AppSwitchShortcutTest, ModifierSetOperations) {
    EXPECT_EQ((control | option).rawValue, 3);
    EXPECT_EQ(Modifiers::all().rawValue, 15);
    Modifiers set = control | shift;
    set.insert(command);
    set.remove(shift);
    EXPECT_EQ(set, control | command);
    EXPECT_TRUE(set.contains(command));
    EXPECT_FALSE(set.contains(option));
    EXPECT_TRUE(control.isSubset(set));
    // The set holds 1 + 8 = 9; against 1 + 2 = 3 the shared control bit drops out, leaving 2 + 8 =
    // 10.
    EXPECT_EQ(set.symmetricDifference(control | option), option | command);
    EXPECT_TRUE(Modifiers::none().isEmpty());
}

TEST(AppSwitchShortcutTest, RecordedKeysAreNormalised) {
    EXPECT_EQ(AppSwitchShortcut("A", command).key, "a");
    // Shift+Tab can arrive as the control character 0x19; it has to become a plain tab to equal
    // the stored form.
    EXPECT_EQ(AppSwitchShortcut("\x19", shift), AppSwitchShortcut::stored("\t", shift));
    EXPECT_EQ(AppSwitchShortcut("É", control).key, "é");
    EXPECT_EQ(AppSwitchShortcut("Ж", control).key, "ж");
    // An unknown bit is kept, not masked off, so that validation can still refuse it.
    EXPECT_EQ(AppSwitchShortcut("k", Modifiers{16}).modifiers.rawValue, 16);
}

TEST(AppSwitchShortcutTest, ValidationRulesInOrder) {
    const std::string single = "Choose a single key with modifiers.";
    const std::string essential = "Include Ctrl, Alt, or Super.";
    const std::string controlKey = "That key cannot be used as a shortcut.";
    const std::string reserved = "That shortcut is already used by a standard app command.";
    struct Case {
        std::string key;
        int modifiers;
        std::optional<std::string> message;
    };
    // The first broken rule gives the message: k with 16 reports the single-key text although it
    // also lacks an essential modifier. Shift does not free a reserved key, so q is refused with 8
    // and with 12, but adding control makes 9, which is allowed.
    const Case cases[] = {
        {"\t", 3, std::nullopt},
        {"ab", 1, single},
        {"", 1, single},
        {"k", 16, single},
        {"k", -1, single},
        {"e\u0301", 1, std::nullopt},  // one grapheme of two code points
        {"\U0001F1E9\U0001F1EA", 1, std::nullopt},  // a flag
        {"k", 4, essential},
        {"k", 0, essential},
        {"\x03", 1, controlKey},
        {"\u200B", 1, controlKey},
        {"\r", 1, std::nullopt},
        {"\t", 3, std::nullopt},
        {"\x7F", 1, std::nullopt},
        {"\b", 1, std::nullopt},
        {"\uF700", 1, std::nullopt},  // an arrow key
        {"q", 8, reserved},
        {"q", 12, reserved},
        {" ", 8, reserved},
        {"\t", 8, reserved},
        {",", 8, reserved},
        {"q", 9, std::nullopt},
        {"w", 10, std::nullopt},
        {"k", 8, std::nullopt},
        // Ctrl alone plays Command's part: the app's own Quit (Ctrl+Q) and
        // Settings (Ctrl+,) and the editing keys are refused with it too.
        {"q", 1, reserved},
        {",", 1, reserved},
        {"q", 5, reserved},
        {"c", 1, reserved},
        {"\t", 1, reserved},
        {" ", 1, reserved},
        {"q", 3, std::nullopt},
        {"k", 1, std::nullopt},
    };
    for (const auto& c : cases) {
        // stored() hands the key over unchanged; the ordinary constructor could normalise it
        // before the rules saw it.
        EXPECT_EQ(AppSwitchShortcut::stored(c.key, Modifiers{c.modifiers}).validationMessage(), c.message)
            << "key " << nlohmann::json(c.key).dump() << " modifiers " << c.modifiers;
    }
}

TEST(AppSwitchShortcutTest, DisplayNames) {
    // Modifiers are named in the fixed order Super, Ctrl, Alt, Shift, however they were combined.
    // Function keys count up from U+F704 as F1, so U+F708 is F5 and U+F726, 34 further on, is F35.
    // Uppercasing can lengthen a key, as ß shows.
    const std::pair<AppSwitchShortcut, const char*> cases[] = {
        {AppSwitchShortcut::standard(), "Ctrl+Alt+Tab"},
        {AppSwitchShortcut("k", command | shift), "Super+Shift+K"},
        {AppSwitchShortcut("\uF708", control | option), "Ctrl+Alt+F5"},
        {AppSwitchShortcut("\uF704", control), "Ctrl+F1"},
        {AppSwitchShortcut("\uF726", control), "Ctrl+F35"},
        {AppSwitchShortcut(" ", control), "Ctrl+Space"},
        {AppSwitchShortcut("é", control), "Ctrl+É"},
        {AppSwitchShortcut("\r", option), "Alt+Return"},
        {AppSwitchShortcut("\b", option), "Alt+Backspace"},
        {AppSwitchShortcut("\x7F", option), "Alt+Backspace"},
        {AppSwitchShortcut("\uF728", control), "Ctrl+Del"},
        {AppSwitchShortcut("\uF72D", Modifiers::all()), "Super+Ctrl+Alt+Shift+PgDown"},
        {AppSwitchShortcut("ß", control), "Ctrl+SS"},
    };
    for (const auto& [shortcut, text] : cases) EXPECT_EQ(shortcut.displayName(), text);
}

TEST(AppSwitchShortcutTest, JsonFormRoundTripsAndKeepsStoredValues) {
    EXPECT_EQ(nlohmann::json(AppSwitchShortcut::standard()).dump(), R"({"key":"\t","modifiers":3})");
    const AppSwitchShortcut samples[] = {AppSwitchShortcut::standard(), AppSwitchShortcut("é", control | command),
                                         AppSwitchShortcut("\uF708", option)};
    for (const auto& shortcut : samples) {
        EXPECT_EQ(nlohmann::json::parse(nlohmann::json(shortcut).dump()).get<AppSwitchShortcut>(), shortcut);
    }
    // Loading does not lowercase, so this differs from a recorded A, whose key would be a.
    const auto upper = nlohmann::json::parse(R"({"key":"A","modifiers":8})").get<AppSwitchShortcut>();
    EXPECT_EQ(upper.key, "A");
    EXPECT_EQ(upper.modifiers, command);
    // 99 has bits beyond the 15 that are defined. It still loads, so a loaded shortcut needs
    // validating before use.
    const auto wide = nlohmann::json::parse(R"({"key":"k","modifiers":99})").get<AppSwitchShortcut>();
    EXPECT_TRUE(wide.validationMessage().has_value());

    // A missing field, a wrong type, a fraction or an array must throw; 1.5 is not rounded to a
    // modifier set.
    for (const char* text : {R"({"key":"k"})", R"({"modifiers":1})", R"({"key":1,"modifiers":1})",
                             R"({"key":"k","modifiers":"1"})", R"({"key":"k","modifiers":1.5})", R"(["k",1])"}) {
        EXPECT_THROW((void)nlohmann::json::parse(text).get<AppSwitchShortcut>(), nlohmann::json::exception) << text;
    }
}
