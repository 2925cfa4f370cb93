/*
 * Translates between Qt key codes and stored shortcuts in both directions. A key press goes
 * through the named-key table, the function-key range and then plain characters to become a stored
 * key; keySequenceFor takes a stored key back through the same groups. The two directions must
 * stay matched, or a recorded shortcut would come back as another key. The desktop availability
 * check builds on the reverse direction.
 */
#include "input/shortcut_keys.h"

#include <QChar>
#include <QList>
#include <QString>
#include <array>
#include <utility>

#include "core/unicode_text.h"

namespace perchlight {

namespace {

using Modifiers = AppSwitchShortcut::Modifiers;

constexpr char32_t firstFunctionKey = 0xF704;  // F1
// Covers U+F704 to U+F726, ending just below Insert at U+F727, so the range and the table never
// overlap.
constexpr int functionKeyCount = 35;

// Keys without a character of their own and the code point each is stored as.
// Backspace is stored as U+007F, the character the same key stores elsewhere;
// U+0008 is read back as Backspace too. Keypad Enter stores U+0003, which
// validation rejects, as it does elsewhere.
const std::array<std::pair<int, char32_t>, 18> namedKeys{{
    {Qt::Key_Tab, 0x09},
    {Qt::Key_Backtab, 0x09},
    {Qt::Key_Return, 0x0D},
    {Qt::Key_Enter, 0x03},
    {Qt::Key_Backspace, 0x7F},
    {Qt::Key_Up, 0xF700},
    {Qt::Key_Down, 0xF701},
    {Qt::Key_Left, 0xF702},
    {Qt::Key_Right, 0xF703},
    {Qt::Key_Insert, 0xF727},
    {Qt::Key_Delete, 0xF728},
    {Qt::Key_Home, 0xF729},
    {Qt::Key_End, 0xF72B},
    {Qt::Key_PageUp, 0xF72C},
    {Qt::Key_PageDown, 0xF72D},
    {Qt::Key_Print, 0xF72E},
    {Qt::Key_ScrollLock, 0xF72F},
    {Qt::Key_Pause, 0xF730},
}};

}  // namespace

Modifiers shortcutModifiers(Qt::KeyboardModifiers modifiers) {
    Modifiers result;
    if (modifiers & Qt::ControlModifier) result.insert(Modifiers::control());
    if (modifiers & Qt::AltModifier) result.insert(Modifiers::option());
    if (modifiers & Qt::ShiftModifier) result.insert(Modifiers::shift());
    if (modifiers & Qt::MetaModifier) result.insert(Modifiers::command());
    return result;
}

// Lets the recorder wait while a combination is being built instead of reporting an error for each
// modifier.
bool isModifierOnlyKey(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_Mode_switch: return true;
    default: return false;
    }
}

std::optional<std::string> storedKeyForQtKey(int qtKey) {
    // These keys have Qt codes from 0x01000000 up, so without the table they would fall through to
    // the end and count as having no character.
    for (const auto& [key, code] : namedKeys) {
        if (key == qtKey) return unicode::encode(std::u32string(1, code));
    }
    if (qtKey >= Qt::Key_F1 && qtKey < Qt::Key_F1 + functionKeyCount) {
        // F5 is four past F1 and is stored as U+F708.
        return unicode::encode(std::u32string(1, firstFunctionKey + static_cast<char32_t>(qtKey - Qt::Key_F1)));
    }
    // Below 0x01000000 Qt's key codes are the characters themselves.
    if (qtKey >= 0x20 && qtKey < 0x01000000 && qtKey != Qt::Key_unknown) {
        const auto code = static_cast<char32_t>(qtKey);
        // Surrogate halves are not characters on their own and have no valid UTF-8 form.
        if (code >= 0xD800 && code <= 0xDFFF) return std::nullopt;
        return unicode::encode(std::u32string(1, code));
    }
    return std::nullopt;
}

std::optional<AppSwitchShortcut> shortcutFromKeyPress(int qtKey, Qt::KeyboardModifiers modifiers) {
    const auto key = storedKeyForQtKey(qtKey);
    if (!key || key->empty()) return std::nullopt;
    return AppSwitchShortcut(*key, shortcutModifiers(modifiers));
}

QKeySequence keySequenceFor(const AppSwitchShortcut& shortcut) {
    const std::u32string points = unicode::decode(shortcut.key);
    // A stored key is exactly one code point; an empty or longer one names no key.
    if (points.size() != 1) return {};
    const char32_t code = points[0];

    int qtKey = 0;
    // U+0008 is not in the table, which stores Backspace as U+007F, so it needs its own case.
    if (code == 0x08) {
        qtKey = Qt::Key_Backspace;
    } else if (code >= firstFunctionKey && code < firstFunctionKey + functionKeyCount) {
        // The reverse of the stored form: U+F708 minus U+F704 is 4, giving F5.
        qtKey = Qt::Key_F1 + static_cast<int>(code - firstFunctionKey);
    } else {
        for (const auto& [key, stored] : namedKeys) {
            // Tab and Backtab share U+0009. Skipping Backtab makes the result Tab whatever the
            // table's order, with Shift carried by the modifiers.
            if (stored == code && key != Qt::Key_Backtab) {
                qtKey = key;
                break;
            }
        }
    }
    if (qtKey == 0) {
        // Control characters and private-use codes that matched nothing above have no Qt key, so
        // they must not be passed on as characters.
        if (code < 0x20 || (code >= 0xF700 && code <= 0xF8FF)) return {};
        // Qt names letters by their upper-case form.
        const QString upper = QString::fromStdString(unicode::upper(shortcut.key));
        const auto ucs4 = upper.toUcs4();
        // Upper-casing can yield several code points, as "SS" for "ß" does; a key code holds one,
        // so the stored character is then used unchanged.
        qtKey = ucs4.size() == 1 ? static_cast<int>(ucs4[0]) : static_cast<int>(code);
    }

    Qt::KeyboardModifiers modifiers;
    if (shortcut.modifiers.contains(Modifiers::control())) modifiers |= Qt::ControlModifier;
    if (shortcut.modifiers.contains(Modifiers::option())) modifiers |= Qt::AltModifier;
    if (shortcut.modifiers.contains(Modifiers::shift())) modifiers |= Qt::ShiftModifier;
    if (shortcut.modifiers.contains(Modifiers::command())) modifiers |= Qt::MetaModifier;
    return QKeySequence(QKeyCombination(modifiers, static_cast<Qt::Key>(qtKey)));
}

DesktopKeyAvailability desktopKeyAvailability(const AppSwitchShortcut& shortcut, DesktopKeyGrabbing& grabbing) {
    const QKeySequence sequence = keySequenceFor(shortcut);
    // Has to come before sequence[0], as an empty sequence has no first combination to ask the
    // desktop about.
    if (sequence.isEmpty()) return DesktopKeyAvailability::unknown;
    return grabbing.availability(sequence[0]);
}

}  // namespace perchlight
