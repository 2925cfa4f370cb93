#pragma once

#include <optional>

#include <QObject>

#include "core/app_switch_scroll_settings.h"
#include "core/app_switch_shortcut.h"
#include "core/appearance_mode.h"
#include "core/calendar_settings.h"
#include "core/corner_apps.h"
#include "core/corner_geometry.h"
#include "core/favorite_apps.h"
#include "core/smart_focus_settings.h"
#include "core/system_stats_settings.h"

namespace perchlight {

class KeyValueStore;

// The keys under which Preferences keeps each setting.
namespace PreferenceKeys {
inline constexpr const char* corner = "corner";
inline constexpr const char* cornerShape = "cornerShape";
inline constexpr const char* appearance = "appearance";
inline constexpr const char* artworkTint = "artworkTint";
inline constexpr const char* hideWhenPaused = "hideWhenPaused";
inline constexpr const char* showPlayer = "showPlayer";
inline constexpr const char* inset = "inset";
inline constexpr const char* displayID = "displayID";
inline constexpr const char* idleOpacity = "idleOpacity";
inline constexpr const char* minimizeWhenIdle = "minimizeWhenIdle";
inline constexpr const char* experimentalAppSwipe = "experimentalAppSwipe";
inline constexpr const char* cornerExpandedFraction = "cornerExpandedFraction";
inline constexpr const char* fourFingerDoubleTap = "fourFingerDoubleTap";
inline constexpr const char* favoriteApps = "favoriteApps";
inline constexpr const char* smartFocus = "smartFocus.v1";
inline constexpr const char* calendar = "calendar";
inline constexpr const char* systemStats = "systemStats";
inline constexpr const char* appSwitchScroll = "appSwitchScroll";
inline constexpr const char* appSwitchShortcut = "appSwitchShortcut";
inline constexpr const char* apps = "cornerApps";
}  // namespace PreferenceKeys

// The app's settings: one property per user setting over the settings store.
// Every setting is read once at construction, with its default, clamp,
// mapping of unknown values or record fallback; from then on the properties
// are the truth. Setting a property writes it back to its key at once (exactly
// as set: clamps apply only when read at the next launch), then emits that
// property's signal and `changed()` when the value differs. Main thread only.
class Preferences final : public QObject {
    Q_OBJECT

public:
    // The store must outlive the preferences. Never fails: anything missing,
    // unreadable or of the wrong type reads as its default.
    explicit Preferences(KeyValueStore& store, QObject* parent = nullptr);

    // The underlying store, for the few values kept beside the settings
    // ("reminders.selectedList", "hasLaunched").
    KeyValueStore& store() const { return store_; }

    const SmartFocusSettings& smartFocus() const { return smartFocus_; }
    const CornerApps& apps() const { return apps_; }
    const FavoriteApps& favoriteApps() const { return favoriteApps_; }
    // None when the user cleared the shortcut.
    const std::optional<AppSwitchShortcut>& appSwitchShortcut() const { return appSwitchShortcut_; }
    bool fourFingerDoubleTap() const { return fourFingerDoubleTap_; }
    const AppSwitchScrollSettings& appSwitchScroll() const { return appSwitchScroll_; }
    PlayerCorner corner() const { return corner_; }
    CornerShapeStyle cornerShape() const { return cornerShape_; }
    AppearanceMode appearance() const { return appearance_; }
    bool artworkTint() const { return artworkTint_; }
    bool hideWhenPaused() const { return hideWhenPaused_; }
    bool showPlayer() const { return showPlayer_; }
    double inset() const { return inset_; }
    bool minimizeWhenIdle() const { return minimizeWhenIdle_; }
    double cornerExpandedFraction() const { return cornerExpandedFraction_; }
    double idleOpacity() const { return idleOpacity_; }
    bool experimentalAppSwipe() const { return experimentalAppSwipe_; }
    // The chosen display's number; 0 means the primary screen.
    long long displayID() const { return displayID_; }
    const SystemStatsSettings& systemStats() const { return systemStats_; }
    const CalendarSettings& calendar() const { return calendar_; }

    void setSmartFocus(const SmartFocusSettings& value);
    void setApps(const CornerApps& value);
    void setFavoriteApps(const FavoriteApps& value);
    void setAppSwitchShortcut(const std::optional<AppSwitchShortcut>& value);
    void setFourFingerDoubleTap(bool value);
    void setAppSwitchScroll(const AppSwitchScrollSettings& value);
    void setCorner(PlayerCorner value);
    void setCornerShape(CornerShapeStyle value);
    void setAppearance(AppearanceMode value);
    void setArtworkTint(bool value);
    void setHideWhenPaused(bool value);
    void setShowPlayer(bool value);
    void setInset(double value);
    void setMinimizeWhenIdle(bool value);
    void setCornerExpandedFraction(double value);
    void setIdleOpacity(double value);
    void setExperimentalAppSwipe(bool value);
    void setDisplayID(long long value);
    void setSystemStats(const SystemStatsSettings& value);
    void setCalendar(const CalendarSettings& value);

    // Changes part of a record in place, which counts as setting it:
    // `preferences.updateApps([](CornerApps& apps) { apps.setEnabled(CornerApp::timer, true); });`
    template <class Change>
    void updateSmartFocus(Change&& change) {
        setSmartFocus(modified(smartFocus_, change));
    }
    template <class Change>
    void updateApps(Change&& change) {
        setApps(modified(apps_, change));
    }
    template <class Change>
    void updateFavoriteApps(Change&& change) {
        setFavoriteApps(modified(favoriteApps_, change));
    }
    template <class Change>
    void updateAppSwitchScroll(Change&& change) {
        setAppSwitchScroll(modified(appSwitchScroll_, change));
    }
    template <class Change>
    void updateSystemStats(Change&& change) {
        setSystemStats(modified(systemStats_, change));
    }
    template <class Change>
    void updateCalendar(Change&& change) {
        setCalendar(modified(calendar_, change));
    }

    // The clamps applied when the stored numbers are read.
    static double clampedInset(double stored);
    static double clampedIdleOpacity(double stored);
    static double clampedCornerExpandedFraction(double stored);

signals:
    void smartFocusChanged(const perchlight::SmartFocusSettings& value);
    void appsChanged(const perchlight::CornerApps& value);
    void favoriteAppsChanged(const perchlight::FavoriteApps& value);
    void appSwitchShortcutChanged(const std::optional<perchlight::AppSwitchShortcut>& value);
    void fourFingerDoubleTapChanged(bool value);
    void appSwitchScrollChanged(const perchlight::AppSwitchScrollSettings& value);
    void cornerChanged(perchlight::PlayerCorner value);
    void cornerShapeChanged(perchlight::CornerShapeStyle value);
    void appearanceChanged(perchlight::AppearanceMode value);
    void artworkTintChanged(bool value);
    void hideWhenPausedChanged(bool value);
    void showPlayerChanged(bool value);
    void insetChanged(double value);
    void minimizeWhenIdleChanged(bool value);
    void cornerExpandedFractionChanged(double value);
    void idleOpacityChanged(double value);
    void experimentalAppSwipeChanged(bool value);
    void displayIDChanged(long long value);
    void systemStatsChanged(const perchlight::SystemStatsSettings& value);
    void calendarChanged(const perchlight::CalendarSettings& value);
    // After any of the above.
    void changed();

private:
    template <class Value, class Change>
    static Value modified(Value value, Change& change) {
        change(value);
        return value;
    }
    void readRecords();
    void readPlainValues();
    // Writes a record's JSON text; a record that cannot be encoded is not
    // written and the key keeps its previous value.
    void writeRecord(const char* key, const nlohmann::json& record);
    template <class Value>
    void writeRecordOf(const char* key, const Value& value);

    KeyValueStore& store_;
    SmartFocusSettings smartFocus_;
    CornerApps apps_ = CornerApps::standard();
    FavoriteApps favoriteApps_ = FavoriteApps::standard();
    std::optional<AppSwitchShortcut> appSwitchShortcut_ = AppSwitchShortcut::standard();
    bool fourFingerDoubleTap_ = true;
    AppSwitchScrollSettings appSwitchScroll_;
    PlayerCorner corner_ = PlayerCorner::right;
    CornerShapeStyle cornerShape_ = CornerShapeStyle::straight;
    AppearanceMode appearance_ = AppearanceMode::system;
    bool artworkTint_ = true;
    bool hideWhenPaused_ = false;
    bool showPlayer_ = true;
    double inset_ = 0;
    bool minimizeWhenIdle_ = false;
    double cornerExpandedFraction_ = 1;
    double idleOpacity_ = 0.7;
    bool experimentalAppSwipe_ = false;
    long long displayID_ = 0;
    SystemStatsSettings systemStats_;
    CalendarSettings calendar_;
};

}  // namespace perchlight
