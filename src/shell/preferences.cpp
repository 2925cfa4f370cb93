/*
 * Loads the settings out of a key-value store into members at construction, and writes each one
 * back when its setter runs. Loading has two halves: structured settings are decoded from JSON
 * records, while switches, numbers, names and the favourites list are read as plain values.
 * Reading tolerates bad data by falling back per key, so one damaged entry does not affect the
 * others. Setters share one order: compare with the old value, assign, store, then emit the
 * specific signal followed by the general one if the value differed.
 */
#include "shell/preferences.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/key_value_store.h"

namespace perchlight {

namespace Keys = PreferenceKeys;

namespace {

// Reads a JSON record; nullopt when the key is missing or its value does not
// decode as the record.
template <class Record>
std::optional<Record> readRecord(const KeyValueStore& store, const char* key) {
    // Two failures end in nullopt: no value from the store, and a value whose fields or types do
    // not fit Record. Only the JSON library's exceptions are caught, so anything else thrown by a
    // conversion passes to the caller.
    const auto json = store.recordValue(key);
    if (!json) return std::nullopt;
    try {
        return json->get<Record>();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

}  // namespace

// Both readers assign members directly instead of going through the setters, so loading writes
// nothing back and emits no signal. They touch separate members, so their order does not matter.
Preferences::Preferences(KeyValueStore& store, QObject* parent) : QObject(parent), store_(store) {
    readRecords();
    readPlainValues();
}

void Preferences::readRecords() {
    smartFocus_ = readRecord<SmartFocusSettings>(store_, Keys::smartFocus).value_or(SmartFocusSettings{});
    calendar_ = readRecord<CalendarSettings>(store_, Keys::calendar).value_or(CalendarSettings{});
    systemStats_ = readRecord<SystemStatsSettings>(store_, Keys::systemStats).value_or(SystemStatsSettings{});
    appSwitchScroll_ = readRecord<AppSwitchScrollSettings>(store_, Keys::appSwitchScroll)
                           .value_or(AppSwitchScrollSettings::standard());

    // A stored null is a shortcut the user cleared; an unusable one reads as the standard.
    appSwitchShortcut_ = AppSwitchShortcut::standard();
    // Null has to be told apart before decoding, since a failed decode means the standard shortcut
    // and would bring back one the user had cleared. The standard set above stays in place unless
    // one of these branches replaces it.
    if (const auto json = store_.recordValue(Keys::appSwitchShortcut); json && json->is_null()) {
        appSwitchShortcut_.reset();
    } else if (const auto shortcut = readRecord<AppSwitchShortcut>(store_, Keys::appSwitchShortcut);
               shortcut && !shortcut->validationMessage()) {
        appSwitchShortcut_ = shortcut;
    }

    // A stored selection is normalised into the stored enabled set.
    if (const auto stored = readRecord<CornerApps>(store_, Keys::apps)) {
        apps_ = CornerApps(stored->enabled, stored->selected);
    } else {
        apps_ = CornerApps::standard();
    }
}

void Preferences::readPlainValues() {
    // A value of the wrong type, or a text that names nothing, reads like a
    // missing one: as that key's default.
    const auto corner = store_.stringValue(Keys::corner);
    // Two fallbacks are needed: the inner value_or handles a stored text that names no corner, the
    // outer branch a missing text. The shape and the appearance below follow the same pattern.
    corner_ = corner ? playerCornerFromString(*corner).value_or(PlayerCorner::right) : PlayerCorner::right;
    const auto cornerShape = store_.stringValue(Keys::cornerShape);
    cornerShape_ = cornerShape ? cornerShapeStyleFromString(*cornerShape).value_or(CornerShapeStyle::straight)
                               : CornerShapeStyle::straight;
    const auto appearance = store_.stringValue(Keys::appearance);
    appearance_ =
        appearance ? appearanceModeFromString(*appearance).value_or(AppearanceMode::system) : AppearanceMode::system;

    favoriteApps_ = FavoriteApps::standard();
    // Entries that are not strings are skipped one by one, so ["a", 3, "b"] passes on "a" and "b".
    // An array without strings still replaces the standard favourites with whatever
    // fromStoredNames makes of an empty list; only a missing or non-array value keeps them.
    if (const auto stored = store_.value(Keys::favoriteApps); stored && stored->is_array()) {
        std::vector<std::string> names;
        for (const auto& name : *stored) {
            if (name.is_string()) names.push_back(name.get<std::string>());
        }
        favoriteApps_ = FavoriteApps::fromStoredNames(names);
    }

    fourFingerDoubleTap_ = store_.boolValue(Keys::fourFingerDoubleTap).value_or(true);
    experimentalAppSwipe_ = store_.boolValue(Keys::experimentalAppSwipe).value_or(false);
    artworkTint_ = store_.boolValue(Keys::artworkTint).value_or(true);
    hideWhenPaused_ = store_.boolValue(Keys::hideWhenPaused).value_or(false);
    showPlayer_ = store_.boolValue(Keys::showPlayer).value_or(true);
    inset_ = clampedInset(store_.doubleValue(Keys::inset).value_or(0));
    // Taken as stored, without checking that such a display exists.
    displayID_ = store_.integerValue(Keys::displayID).value_or(0);
    minimizeWhenIdle_ = store_.boolValue(Keys::minimizeWhenIdle).value_or(false);
    cornerExpandedFraction_ =
        clampedCornerExpandedFraction(store_.doubleValue(Keys::cornerExpandedFraction).value_or(1));
    idleOpacity_ = clampedIdleOpacity(store_.doubleValue(Keys::idleOpacity).value_or(0.7));
}

// Limits the inset to 0 through 64: -5 gives 0 and 100 gives 64. NaN fails the >= 0 test and so
// also becomes 0.
double Preferences::clampedInset(double stored) { return std::min(64.0, stored >= 0 ? stored : 0.0); }

// Limits the opacity to 0.2 through 1, so 0.05 becomes 0.2 and 1.5 becomes 1. NaN and infinities
// give the default 0.7 instead of the nearest bound.
double Preferences::clampedIdleOpacity(double stored) {
    return std::isfinite(stored) ? std::min(1.0, std::max(0.2, stored)) : 0.7;
}

// Values of 0.01 or less are not raised to a minimum but read as fully expanded: 0.005 gives 1,
// 0.4 stays 0.4 and 3 gives 1.
double Preferences::clampedCornerExpandedFraction(double stored) {
    return !std::isfinite(stored) || !(stored > 0.01) ? 1.0 : std::min(stored, 1.0);
}

void Preferences::writeRecord(const char* key, const nlohmann::json& record) {
    std::string text;
    try {
        // Encoding finishes before the store is touched, so a failure here leaves the earlier
        // entry whole.
        text = record.dump();
    } catch (const nlohmann::json::exception&) {
        return;  // e.g. text that is not valid UTF-8
    }
    store_.setValue(key, text);
}

template <class Value>
void Preferences::writeRecordOf(const char* key, const Value& value) {
    nlohmann::json json;
    try {
        // Converting the value to JSON can throw separately from dumping it, hence a guard here as
        // well as in writeRecord. After either failure the setter still keeps the new value in
        // memory and emits its signals, but the next launch reads the old entry.
        json = value;
    } catch (const nlohmann::json::exception&) {
        return;
    }
    writeRecord(key, json);
}

// Each setter stores the value, writes it at once and reports a real change.
void Preferences::setSmartFocus(const SmartFocusSettings& value) {
    // The comparison must come before the assignment, which overwrites the old value. Only the
    // signals depend on it; an equal value is still written.
    const bool differs = !(smartFocus_ == value);
    smartFocus_ = value;
    writeRecordOf(Keys::smartFocus, smartFocus_);
    if (differs) {
        emit smartFocusChanged(smartFocus_);
        emit changed();
    }
}

void Preferences::setApps(const CornerApps& value) {
    // updateApps passes in a changed copy, so apps_ still holds the previous selection for this
    // comparison.
    const bool differs = !(apps_ == value);
    apps_ = value;
    writeRecordOf(Keys::apps, apps_);
    if (differs) {
        emit appsChanged(apps_);
        emit changed();
    }
}

void Preferences::setFavoriteApps(const FavoriteApps& value) {
    const bool differs = !(favoriteApps_ == value);
    favoriteApps_ = value;
    // Stored as a list of names rather than as a record, matching the array that readPlainValues
    // looks for.
    store_.setValue(Keys::favoriteApps, favoriteApps_.storedNames());
    if (differs) {
        emit favoriteAppsChanged(favoriteApps_);
        emit changed();
    }
}

void Preferences::setAppSwitchShortcut(const std::optional<AppSwitchShortcut>& value) {
    // No validation happens here: a shortcut with a validation message is kept and stored for this
    // run, but reads as the standard one at the next launch.
    const bool differs = !(appSwitchShortcut_ == value);
    appSwitchShortcut_ = value;
    if (appSwitchShortcut_) {
        writeRecordOf(Keys::appSwitchShortcut, *appSwitchShortcut_);
    } else {
        // An explicit null is written because a missing key would read as the standard shortcut.
        writeRecord(Keys::appSwitchShortcut, nullptr);
    }
    if (differs) {
        emit appSwitchShortcutChanged(appSwitchShortcut_);
        emit changed();
    }
}

void Preferences::setAppSwitchScroll(const AppSwitchScrollSettings& value) {
    const bool differs = !(appSwitchScroll_ == value);
    appSwitchScroll_ = value;
    writeRecordOf(Keys::appSwitchScroll, appSwitchScroll_);
    if (differs) {
        emit appSwitchScrollChanged(appSwitchScroll_);
        emit changed();
    }
}

void Preferences::setSystemStats(const SystemStatsSettings& value) {
    const bool differs = !(systemStats_ == value);
    systemStats_ = value;
    writeRecordOf(Keys::systemStats, systemStats_);
    if (differs) {
        emit systemStatsChanged(systemStats_);
        emit changed();
    }
}

void Preferences::setCalendar(const CalendarSettings& value) {
    const bool differs = !(calendar_ == value);
    calendar_ = value;
    writeRecordOf(Keys::calendar, calendar_);
    if (differs) {
        emit calendarChanged(calendar_);
        emit changed();
    }
}

void Preferences::setCorner(PlayerCorner value) {
    const bool differs = corner_ != value;
    corner_ = value;
    // Stored by name, so a name changed in toString makes older entries fall back to the default
    // unless playerCornerFromString still accepts them.
    store_.setValue(Keys::corner, std::string(toString(value)));
    if (differs) {
        emit cornerChanged(value);
        emit changed();
    }
}

void Preferences::setCornerShape(CornerShapeStyle value) {
    const bool differs = cornerShape_ != value;
    cornerShape_ = value;
    store_.setValue(Keys::cornerShape, std::string(toString(value)));
    if (differs) {
        emit cornerShapeChanged(value);
        emit changed();
    }
}

void Preferences::setAppearance(AppearanceMode value) {
    const bool differs = appearance_ != value;
    appearance_ = value;
    store_.setValue(Keys::appearance, std::string(toString(value)));
    if (differs) {
        emit appearanceChanged(value);
        emit changed();
    }
}

void Preferences::setDisplayID(long long value) {
    const bool differs = displayID_ != value;
    displayID_ = value;
    store_.setValue(Keys::displayID, value);
    if (differs) {
        emit displayIDChanged(value);
        emit changed();
    }
}

// Plain Booleans and numbers: written exactly as set.
#define PERCHLIGHT_PLAIN_SETTER(Name, member, Type, key, signal) \
    void Preferences::set##Name(Type value) {                    \
        const bool differs = !(member == value);                 \
        member = value;                                          \
        store_.setValue(key, value);                             \
        if (differs) {                                           \
            emit signal(value);                                  \
            emit changed();                                      \
        }                                                        \
    }

// The value's type decides how it is stored, so it has to match the boolValue or doubleValue call
// that reads the key. No clamp runs here: setInset(100) keeps and stores 100 for this run, and the
// next launch reads it as 64. NaN never equals itself, so setting it to a number emits the signals
// even when it is already held.
PERCHLIGHT_PLAIN_SETTER(FourFingerDoubleTap, fourFingerDoubleTap_, bool, Keys::fourFingerDoubleTap,
                        fourFingerDoubleTapChanged)
PERCHLIGHT_PLAIN_SETTER(ArtworkTint, artworkTint_, bool, Keys::artworkTint, artworkTintChanged)
PERCHLIGHT_PLAIN_SETTER(HideWhenPaused, hideWhenPaused_, bool, Keys::hideWhenPaused, hideWhenPausedChanged)
PERCHLIGHT_PLAIN_SETTER(ShowPlayer, showPlayer_, bool, Keys::showPlayer, showPlayerChanged)
PERCHLIGHT_PLAIN_SETTER(MinimizeWhenIdle, minimizeWhenIdle_, bool, Keys::minimizeWhenIdle, minimizeWhenIdleChanged)
PERCHLIGHT_PLAIN_SETTER(ExperimentalAppSwipe, experimentalAppSwipe_, bool, Keys::experimentalAppSwipe,
                        experimentalAppSwipeChanged)
PERCHLIGHT_PLAIN_SETTER(Inset, inset_, double, Keys::inset, insetChanged)
PERCHLIGHT_PLAIN_SETTER(CornerExpandedFraction, cornerExpandedFraction_, double, Keys::cornerExpandedFraction,
                        cornerExpandedFractionChanged)
PERCHLIGHT_PLAIN_SETTER(IdleOpacity, idleOpacity_, double, Keys::idleOpacity, idleOpacityChanged)

#undef PERCHLIGHT_PLAIN_SETTER

}  // namespace perchlight
