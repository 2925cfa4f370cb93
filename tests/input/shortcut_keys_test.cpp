/*
 * Checks both directions between Qt key presses and stored app-switch shortcuts.
 * shortcutFromKeyPress turns a key and its modifiers into a stored key string with modifier bits,
 * and keySequenceFor turns that back into the sequence Qt can trigger. The tests compare stored
 * values, displayed names and validation results, then make the round trip from press to sequence.
 * Stored values that name no single known key must give an empty sequence.
 */
#include "input/shortcut_keys.h"

#include <gtest/gtest.h>

#include "core/unicode_text.h"

using namespace perchlight;
using Modifiers = AppSwitchShortcut::Modifiers;

namespace {

// Keys without a printable character are stored as one private-use code point, which this encodes
// into the string form of a stored key.
std::string character(char32_t code) { return unicode::encode(std::u32string(1, code)); }

}  // namespace

TEST(ShortcutKeys, KeyPressesBecomeStoredShortcuts) {
    const auto ctrl = Qt::ControlModifier;
    const auto alt = Qt::AltModifier;
    const auto shift = Qt::ShiftModifier;
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        std::string storedKey;
        int modifierBits;
        std::string shown;
    };
    // The modifier bits add up from Ctrl 1, Alt 2, Shift 4 and Super 8, so Ctrl+Shift is 5 and
    // Super+Shift is 12. Function keys are consecutive code points: F5 is 0xF708, and F35, thirty
    // keys later, is 0xF726. The last row shows that the keypad modifier is dropped.
    const std::vector<Case> cases = {
        {Qt::Key_B, ctrl | shift, "b", 5, "Ctrl+Shift+B"},
        {Qt::Key_Tab, ctrl | alt, "\t", 3, "Ctrl+Alt+Tab"},
        {Qt::Key_Backtab, ctrl | alt | shift, "\t", 7, "Ctrl+Alt+Shift+Tab"},  // Shift-Tab is Tab with Shift
        {Qt::Key_F5, ctrl | alt, character(0xF708), 3, "Ctrl+Alt+F5"},
        {Qt::Key_F35, ctrl, character(0xF726), 1, "Ctrl+F35"},
        {Qt::Key_Up, alt, character(0xF700), 2, "Alt+Up"},
        {Qt::Key_PageDown, ctrl, character(0xF72D), 1, "Ctrl+PgDown"},
        {Qt::Key_Delete, ctrl, character(0xF728), 1, "Ctrl+Del"},
        {Qt::Key_Backspace, ctrl, "\x7f", 1, "Ctrl+Backspace"},
        {Qt::Key_Return, ctrl, "\r", 1, "Ctrl+Return"},
        {Qt::Key_Space, ctrl | alt, " ", 3, "Ctrl+Alt+Space"},
        {Qt::Key_Eacute, ctrl, "é", 1, "Ctrl+É"},
        {Qt::Key_K, Qt::MetaModifier | shift, "k", 12, "Super+Shift+K"},
        {Qt::Key_Exclam, ctrl | shift | Qt::KeypadModifier, "!", 5, "Ctrl+Shift+!"},
    };
    for (const auto& item : cases) {
        const auto shortcut = shortcutFromKeyPress(item.key, item.modifiers);
        // Must stop the test here, because the lines below dereference the shortcut.
        ASSERT_TRUE(shortcut.has_value()) << item.shown;
        EXPECT_EQ(shortcut->key, item.storedKey) << item.shown;
        EXPECT_EQ(shortcut->modifiers.rawValue, item.modifierBits) << item.shown;
        EXPECT_EQ(shortcut->displayName(), item.shown);
        EXPECT_FALSE(shortcut->validationMessage().has_value()) << item.shown;
        // The words Qt's native key text uses here, with the Super key by its desktop name.
        QString native = keySequenceFor(*shortcut).toString(QKeySequence::NativeText);
        native.replace(QStringLiteral("Meta+"), QStringLiteral("Super+"));
        EXPECT_EQ(native.toStdString(), item.shown);
    }
}

TEST(ShortcutKeys, KeysWithoutACharacterMakeNoShortcut) {
    // The list type is spelled out because Qt::Key values and a plain 0 together would leave the
    // compiler no single type to deduce.
    for (int key : std::initializer_list<int>{Qt::Key_Control, Qt::Key_Shift, Qt::Key_VolumeUp, Qt::Key_MediaPlay,
                                              Qt::Key_unknown, 0}) {
        EXPECT_FALSE(shortcutFromKeyPress(key, Qt::ControlModifier).has_value()) << key;
    }
    EXPECT_TRUE(isModifierOnlyKey(Qt::Key_Meta));
    EXPECT_FALSE(isModifierOnlyKey(Qt::Key_A));
}

TEST(ShortcutKeys, KeypadEnterIsRejectedLikeOtherControlCharacters) {
    // Conversion and validation are separate steps: this key does yield a shortcut, and only
    // validationMessage turns it down. Callers therefore need both checks.
    const auto shortcut = shortcutFromKeyPress(Qt::Key_Enter, Qt::ControlModifier);
    ASSERT_TRUE(shortcut.has_value());
    EXPECT_EQ(shortcut->validationMessage(), "That key cannot be used as a shortcut.");
}

TEST(ShortcutKeys, StoredShortcutsTriggerTheKeysTheyWereRecordedFrom) {
    const std::vector<std::pair<int, Qt::KeyboardModifiers>> presses = {
        {Qt::Key_Tab, Qt::ControlModifier | Qt::AltModifier},
        {Qt::Key_A, Qt::ControlModifier},
        {Qt::Key_F12, Qt::AltModifier},
        {Qt::Key_Left, Qt::ControlModifier | Qt::MetaModifier},
        {Qt::Key_Space, Qt::ControlModifier},
        {Qt::Key_Backspace, Qt::ControlModifier},
        {Qt::Key_Home, Qt::ControlModifier},
        {Qt::Key_Eacute, Qt::ControlModifier},
    };
    for (const auto& [key, modifiers] : presses) {
        const auto shortcut = shortcutFromKeyPress(key, modifiers);
        ASSERT_TRUE(shortcut.has_value());
        // The sequence is compared with one built directly from the original press, so a key or
        // modifier lost in either direction shows up.
        EXPECT_EQ(keySequenceFor(*shortcut), QKeySequence(QKeyCombination(modifiers, static_cast<Qt::Key>(key))))
            << shortcut->displayName();
    }
    EXPECT_EQ(keySequenceFor(AppSwitchShortcut::standard()), QKeySequence("Ctrl+Alt+Tab"));
    // Stored forms from elsewhere: Backspace as U+0008, an upper-case key.
    EXPECT_EQ(keySequenceFor(AppSwitchShortcut::stored("\b", Modifiers::control())), QKeySequence("Ctrl+Backspace"));
    // The upper-case letter must not bring in a Shift of its own.
    EXPECT_EQ(keySequenceFor(AppSwitchShortcut::stored("A", Modifiers::command())), QKeySequence("Meta+A"));
    // Nothing to trigger: no key, two keys, an unknown private-use key.
    for (const std::string& key : {std::string(), std::string("ab"), character(0xF7FF)})
        EXPECT_TRUE(keySequenceFor(AppSwitchShortcut::stored(key, Modifiers::control())).isEmpty());
}
