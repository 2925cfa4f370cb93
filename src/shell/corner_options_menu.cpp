/*
 * Builds the corner's context menu from a plain set of values and callbacks. forApp reads the
 * model's state when called and binds the actions to it, entries turns the state into rows, and
 * addTo pairs each row with its action. A menu therefore shows the state at building time, while
 * its actions work on the model as it is when chosen.
 */
#include "shell/corner_options_menu.h"

#include "shell/smart_focus_feature.h"
#include "shell/smart_focus_menu.h"

#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QPointer>

#include "core/settings_page_id.h"
#include "shell/app_model.h"

namespace perchlight {

namespace {
constexpr const char* settingsTitle = "Settings\u2026";
constexpr const char* switchTitle = "Switch App";
constexpr const char* quitTitle = "Quit Perchlight";
}  // namespace

std::string moveCornerMenuTitle(PlayerCorner corner) {
    return corner == PlayerCorner::right ? "Move to left corner" : "Move to right corner";
}

CornerOptionsMenuItems CornerOptionsMenuItems::forApp(AppModel& model, CornerApp app) {
    // The callbacks can outlive the model, so each checks this guarded pointer before using it.
    QPointer<AppModel> weak(&model);
    CornerOptionsMenuItems items;
    items.onSettings = [weak, app] {
        if (weak) weak->openSettings(settingsPageFor(app));
    };
    items.canSwitchApp = model.effectiveApps().ordered().size() > 1;
    items.onSwitchApp = [weak] {
        if (weak) weak->selectNextApp();
    };
    items.corner = model.effectiveCorner();
    items.onMoveCorner = [weak] {
        if (weak) weak->moveCornerToOtherSide();
    };
    items.minimizeWhenIdle = model.preferences().minimizeWhenIdle();
    // Flips the value current when chosen, not the one the menu was built with.
    items.onToggleMinimization = [weak] {
        if (weak) weak->preferences().setMinimizeWhenIdle(!weak->preferences().minimizeWhenIdle());
    };
    items.onQuit = [] { QApplication::quit(); };
    items.smartFocusItems = [weak](QMenu& menu) {
        if (!weak) return;
        // Other Smart Focus implementations, or none, fail the cast and add no items.
        auto* feature = dynamic_cast<SmartFocusCoordinatorFeature*>(weak->smartFocus());
        if (feature && feature->coordinator())
            addSmartFocusItems(menu, *feature->coordinator(), weak->preferences().smartFocus());
    };
    return items;
}

// The order must match the action array in addTo, which pairs the two by index; a new row needs an
// entry in both.
std::vector<CornerOptionsMenuItems::Entry> CornerOptionsMenuItems::entries() const {
    return {
        {settingsTitle, true, {}},
        {switchTitle, canSwitchApp, {}},
        {moveCornerMenuTitle(corner), true, {}},
        {minimizeWhenIdle ? "Disable Minimization" : "Enable Minimization", true, {}},
        {{}, true, {}},
        {quitTitle, true, "Ctrl+Q"},
    };
}

void CornerOptionsMenuItems::addTo(QMenu& menu) const {
    if (smartFocusItems) smartFocusItems(menu);
    // The empty fifth action stands opposite the divider row.
    const std::function<void()> actions[] = {onSettings, onSwitchApp, onMoveCorner, onToggleMinimization, {}, onQuit};
    const auto rows = entries();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].title.empty()) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(QString::fromStdString(rows[i].title));
        action->setEnabled(rows[i].enabled);
        if (!rows[i].shortcut.empty()) {
            action->setShortcut(QKeySequence(QString::fromStdString(rows[i].shortcut)));
            action->setShortcutVisibleInContextMenu(true);
        }
        // The callback is copied into the connection, so the action still works after these items
        // are gone. A row without a callback is shown but does nothing.
        if (const auto& run = actions[i]) QObject::connect(action, &QAction::triggered, &menu, [run] { run(); });
    }
}

}  // namespace perchlight
