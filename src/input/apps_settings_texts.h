#pragma once

#include <optional>
#include <set>
#include <vector>

#include <QString>

#include "core/app_switch_scroll_settings.h"
#include "core/app_switch_shortcut.h"
#include "core/corner_app.h"
#include "core/favorite_apps.h"
#include "input/experimental_app_swipe_monitor.h"
#include "input/trackpad_contact_reader.h"

// The texts and control states of the Apps settings page, computed from the
// settings alone so that the page only draws them.
namespace perchlight::AppsSettingsTexts {

// --- The switching card.
inline const QString switchingTitle = QStringLiteral("Switch apps");
inline const QString doubleTapLine =
    QStringLiteral("Double-tap with three fingers over the corner, or choose Switch App from either menu.");
inline const QString liftFingersLine = QStringLiteral("Lift all fingers between taps.");

// The line under the double-tap lines when the touchpad cannot be read
// (double taps then do nothing); none when it can.
std::optional<QString> touchpadAccessLine(std::optional<TrackpadReaderFailure> failure);

// --- The shortcut section.
inline const QString shortcutTitle = QStringLiteral("Keyboard shortcut");
inline const QString clearShortcutTip = QStringLiteral("Clear shortcut");
inline const QString clearShortcutLabel = QStringLiteral("Clear app-switch shortcut");
inline const QString resetShortcutTip = QStringLiteral("Restore Ctrl+Alt+Tab");

// Why a shortcut never reaches the app: the desktop (its window manager or
// a shortcut daemon) took the keys for itself.
QString desktopUsesShortcut(const AppSwitchShortcut& shortcut);

// The refused combination's message, else the hint for the recording state;
// while idle, `conflict` (the stored shortcut taken by the desktop) in place
// of the usual hint.
QString shortcutHint(const std::optional<QString>& message, bool recording,
                     const std::optional<QString>& conflict = std::nullopt);
bool canClearShortcut(const std::optional<AppSwitchShortcut>& shortcut);
bool canResetShortcut(const std::optional<AppSwitchShortcut>& shortcut);

// --- The mouse-scroll section.
inline const QString scrollTitle = QStringLiteral("Mouse scroll");
inline const QString scrollResetTip = QStringLiteral("Restore Ctrl for apps and Alt for favorites");
inline const QString scrollResetLabel = QStringLiteral("Reset mouse-scroll keys");
inline const QString scrollPickerTip =
    QStringLiteral("Choose a key to hold while scrolling. Choosing an assigned key swaps the bindings.");
inline const QString scrollHelp = QStringLiteral(
    "Hold the key over the corner. Mouse: wheel up for next, down for "
    "previous. Trackpad: swipe left for next, right for previous.");
QString scrollRowTitle(AppSwitchScrollSettings::Target target);
bool canResetScroll(const AppSwitchScrollSettings& settings);

// --- The favourites card.
inline const QString favoritesTitle = QStringLiteral("Favorites");
inline const QString addFavoriteTitle = QStringLiteral("Add app");
inline const QString noFavoritesLine = QStringLiteral("Add apps to your favorites.");
inline const QString fourFingerTitle = QStringLiteral("Four-finger double-tap");
inline const QString experimentalMark = QStringLiteral("EXPERIMENTAL");
inline const QString fourFingerLine = QStringLiteral(
    "Over the corner, double-tap with four fingers, lifting all four between taps, to switch to the next favorite.");
inline const QString doubleClickTimingLine =
    QStringLiteral("Uses your desktop\u2019s double-click timing. No physical click is needed.");

// The cards the add menu offers, in card order; empty hides the menu.
std::vector<CornerApp> addableFavorites(const FavoriteApps& favorites);

struct FavoriteRow {
    CornerApp app = CornerApp::media;
    QString name;
    bool markedDisabled = false;  // shows "Disabled"
    bool canMoveUp = false;
    bool canMoveDown = false;
    QString moveUpTip;
    QString moveDownTip;
    QString removeTip;
    friend bool operator==(const FavoriteRow&, const FavoriteRow&) = default;
};
inline const QString disabledMark = QStringLiteral("Disabled");
// One row per favourite in the user's order, enabled or not.
std::vector<FavoriteRow> favoriteRows(const FavoriteApps& favorites, const std::set<CornerApp>& enabled);

// The note under the four-finger lines: with at least two enabled favourites
// it explains the order (10 points), else it asks for more (11 points).
struct FavoritesNote {
    QString text;
    double pointSize = 10;
    friend bool operator==(const FavoritesNote&, const FavoritesNote&) = default;
};
FavoritesNote favoritesNote(const FavoriteApps& favorites, const std::set<CornerApp>& enabled);

// --- The swipe card.
inline const QString swipeTitle = QStringLiteral("Three-finger swipe to switch apps");
inline const QString swipeLine = QStringLiteral(
    "Start over the corner: swipe left for the next app or right for the "
    "previous app. This replaces the workspace swipe only for that "
    "gesture.");
inline const QString swipeRequirementLine =
    QStringLiteral("Needs a desktop that lets apps take over its three-finger swipe. Double-tap remains available.");

// The status line shown while the swipe is on, none while it is off; where
// the desktop lets no app take its swipe over (`canTakeOver` false) the
// switch is off and disabled and this line says why, whatever is stored.
enum class SwipeStatusLine { enabled, unavailable };
std::optional<SwipeStatusLine> swipeStatusLine(bool swipeOn, ExperimentalAppSwipeMonitor::Status status,
                                               bool canTakeOver);
inline const QString swipeEnabledText = QStringLiteral("Enabled");
inline const QString swipeUnavailableText =
    QStringLiteral("Gesture interception is unavailable. Double-tap still works.");
// The line's text; the unavailable line promises double taps only while the
// touchpad can be read (`touchpadFailure` empty), since they need it.
QString swipeStatusText(SwipeStatusLine line, const std::optional<TrackpadReaderFailure>& touchpadFailure);

}  // namespace perchlight::AppsSettingsTexts
