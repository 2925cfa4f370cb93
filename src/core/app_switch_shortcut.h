#pragma once

#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace perchlight {

// The keyboard shortcut that switches the corner to the next card: one key
// and the modifier keys held with it.
struct AppSwitchShortcut {
    // A set of modifier keys. Also the form in which pressed modifiers of key
    // and scroll events are described everywhere else. Raw values outside
    // 0...15 can be stored (and fail validation) but name no key.
    struct Modifiers {
        int rawValue = 0;

        static constexpr int controlBit = 1;
        static constexpr int optionBit = 2;
        static constexpr int shiftBit = 4;
        static constexpr int commandBit = 8;

        static constexpr Modifiers none() { return {0}; }
        static constexpr Modifiers control() { return {controlBit}; }
        static constexpr Modifiers option() { return {optionBit}; }
        static constexpr Modifiers shift() { return {shiftBit}; }
        static constexpr Modifiers command() { return {commandBit}; }
        static constexpr Modifiers all() { return {15}; }

        constexpr bool isEmpty() const { return rawValue == 0; }
        constexpr bool contains(Modifiers other) const { return (rawValue & other.rawValue) == other.rawValue; }
        constexpr bool isSubset(Modifiers of) const { return (rawValue & ~of.rawValue) == 0; }
        constexpr Modifiers united(Modifiers other) const { return {rawValue | other.rawValue}; }
        constexpr Modifiers intersected(Modifiers other) const { return {rawValue & other.rawValue}; }
        constexpr Modifiers symmetricDifference(Modifiers other) const { return {rawValue ^ other.rawValue}; }
        constexpr Modifiers subtracting(Modifiers other) const { return {rawValue & ~other.rawValue}; }
        constexpr void insert(Modifiers other) { rawValue |= other.rawValue; }
        constexpr void remove(Modifiers other) { rawValue &= ~other.rawValue; }

        constexpr Modifiers operator|(Modifiers other) const { return united(other); }
        constexpr Modifiers operator&(Modifiers other) const { return intersected(other); }
        friend constexpr bool operator==(Modifiers, Modifiers) = default;
    };

    std::string key;
    Modifiers modifiers;

    AppSwitchShortcut() = default;
    // The normalising constructor used for recorded shortcuts: U+0019 (what
    // some keyboards report for Shift-Tab) becomes Tab, any other key is
    // lower-cased. The modifiers are kept unchanged.
    AppSwitchShortcut(std::string key, Modifiers modifiers);
    // Takes both values as stored, without normalising (used when reading).
    static AppSwitchShortcut stored(std::string key, Modifiers modifiers);

    // Ctrl+Alt+Tab.
    static AppSwitchShortcut standard();

    // nullopt for a usable shortcut, else the one sentence that says why not.
    std::optional<std::string> validationMessage() const;
    // The modifiers and the key by their Linux names, joined by "+" in the
    // order Qt's native key text uses ("Ctrl+Alt+Tab", "Super+Shift+K", "Ctrl+Alt+F5").
    std::string displayName() const;

    friend bool operator==(const AppSwitchShortcut&, const AppSwitchShortcut&) = default;
};

// JSON form: {"key": "<key>", "modifiers": <integer raw value>}. Both keys
// are required with these types; the values are taken as stored.
void to_json(nlohmann::json& json, const AppSwitchShortcut& shortcut);
void from_json(const nlohmann::json& json, AppSwitchShortcut& shortcut);
void to_json(nlohmann::json& json, AppSwitchShortcut::Modifiers modifiers);
void from_json(const nlohmann::json& json, AppSwitchShortcut::Modifiers& modifiers);

}  // namespace perchlight
