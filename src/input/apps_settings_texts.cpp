/*
 * Stateless functions that turn settings, the set of enabled apps and status values into strings,
 * flags and row lists. Where several conditions can hold at once, the order of the early returns
 * decides which text wins, so reordering the checks changes what the user reads.
 */
#include "input/apps_settings_texts.h"
#include "platform/qt_text.h"

#include <algorithm>

namespace perchlight::AppsSettingsTexts {

namespace {}  // namespace

std::optional<QString> touchpadAccessLine(std::optional<TrackpadReaderFailure> failure) {
    if (!failure) return std::nullopt;
    return QString::fromStdString(trackpadReaderFailureText(*failure));
}

QString desktopUsesShortcut(const AppSwitchShortcut& shortcut) {
    return QStringLiteral("Your desktop already uses %1 for itself. Choose another shortcut.")
        .arg(QString::fromStdString(shortcut.displayName()));
}

// A refusal message outranks the recording hint, so it stays visible while recording is still on.
// A conflict is reached only when neither applies.
QString shortcutHint(const std::optional<QString>& message, bool recording, const std::optional<QString>& conflict) {
    if (message) return *message;
    if (recording) return QStringLiteral("Press a key with Ctrl, Alt, or Super. Escape cancels.");
    if (conflict) return *conflict;
    return QStringLiteral("Works while Perchlight is focused.");
}

bool canClearShortcut(const std::optional<AppSwitchShortcut>& shortcut) { return shortcut.has_value(); }

bool canResetShortcut(const std::optional<AppSwitchShortcut>& shortcut) {
    // A cleared shortcut differs from the standard one too, so reset is offered for an empty value
    // and refused only when the standard is already set.
    return !(shortcut && *shortcut == AppSwitchShortcut::standard());
}

QString scrollRowTitle(AppSwitchScrollSettings::Target target) {
    return target == AppSwitchScrollSettings::Target::apps ? QStringLiteral("Switch apps")
                                                           : QStringLiteral("Switch favorites");
}

bool canResetScroll(const AppSwitchScrollSettings& settings) {
    return !(settings == AppSwitchScrollSettings::standard());
}

std::vector<CornerApp> addableFavorites(const FavoriteApps& favorites) {
    std::vector<CornerApp> addable;
    for (const CornerApp app : allCornerApps) {
        if (!favorites.contains(app)) addable.push_back(app);
    }
    return addable;
}

std::vector<FavoriteRow> favoriteRows(const FavoriteApps& favorites, const std::set<CornerApp>& enabled) {
    const std::vector<CornerApp>& order = favorites.order();
    std::vector<FavoriteRow> rows;
    rows.reserve(order.size());
    for (std::size_t index = 0; index < order.size(); ++index) {
        const CornerApp app = order[index];
        FavoriteRow row;
        row.app = app;
        row.name = qt(cornerAppName(app));
        // A disabled favourite is marked rather than left out, so it keeps its place in the order
        // and can still be moved or removed.
        row.markedDisabled = enabled.count(app) == 0;
        row.canMoveUp = index > 0;
        // With three rows, the first can only move down, the middle both ways and the last only
        // up; a single row can do neither. Adding to index avoids subtracting from an unsigned
        // size.
        row.canMoveDown = index + 1 < order.size();
        row.moveUpTip = QStringLiteral("Move ") + row.name + QStringLiteral(" earlier");
        row.moveDownTip = QStringLiteral("Move ") + row.name + QStringLiteral(" later");
        row.removeTip = QStringLiteral("Remove ") + row.name + QStringLiteral(" from favorites");
        rows.push_back(row);
    }
    return rows;
}

FavoritesNote favoritesNote(const FavoriteApps& favorites, const std::set<CornerApp>& enabled) {
    // Two is the least that gives a switch somewhere to go. Three favourites with only one of them
    // enabled therefore get the request to enable more, in the 11-point size.
    if (favorites.available(enabled).size() >= 2) {
        return {QStringLiteral("Disabled apps are skipped. The mouse-scroll key above uses this order too."), 10};
    }
    return {QStringLiteral("Enable at least two favorite apps in their settings pages to switch between favorites."),
            11};
}

std::optional<SwipeStatusLine> swipeStatusLine(bool swipeOn, ExperimentalAppSwipeMonitor::Status status,
                                               bool canTakeOver) {
    // This check has to come before the swipeOn one; otherwise a stored off setting would hide the
    // reason the switch cannot be used.
    if (!canTakeOver) return SwipeStatusLine::unavailable;
    if (!swipeOn) return std::nullopt;
    // No desktop here lets an app take its swipe over, so there is no
    // permission to ask for: anything but a working takeover is unavailable.
    if (status == ExperimentalAppSwipeMonitor::Status::ready) return SwipeStatusLine::enabled;
    return SwipeStatusLine::unavailable;
}

QString swipeStatusText(SwipeStatusLine line, const std::optional<TrackpadReaderFailure>& touchpadFailure) {
    // A touchpad failure alters only the unavailable text, so a working takeover reads as enabled
    // even when a failure is passed in.
    if (line == SwipeStatusLine::enabled) return swipeEnabledText;
    if (touchpadFailure) return QStringLiteral("Gesture interception is unavailable.");
    return swipeUnavailableText;
}

}  // namespace perchlight::AppsSettingsTexts
