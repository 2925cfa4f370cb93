/*
 * Builds the Smart Focus entries of a corner menu in two steps: from() decides, without touching a
 * widget, whether they are shown and under which titles, and addSmartFocusItems() turns that into
 * actions. Each action calls the coordinator through a weak pointer, so a menu that outlives it
 * does nothing when used.
 */
#include "shell/smart_focus_menu.h"

#include <QMenu>
#include <QPointer>

#include "cards/literal_text.h"
#include "smartfocus/smart_focus_coordinator.h"

namespace perchlight {

// With Smart Focus on, an app held and two events pending, the block reads "Resume Smart Focus"
// and lists two activities.
SmartFocusMenuBlock SmartFocusMenuBlock::from(const SmartFocusSettings& settings,
                                              const std::vector<SmartFocusEvent>& indicators) {
    SmartFocusMenuBlock block;
    if (!settings.enabled) return block;
    block.shown = true;
    block.holdTitle = settings.heldApp ? "Resume Smart Focus" : "Stay on this app";
    for (const SmartFocusEvent& event : indicators) block.activities.push_back(event.title());
    return block;
}

void addSmartFocusItems(QMenu& menu, SmartFocusCoordinator& coordinator, const SmartFocusSettings& settings) {
    const SmartFocusMenuBlock block = SmartFocusMenuBlock::from(settings, coordinator.indicators());
    if (!block.shown) return;
    QPointer<SmartFocusCoordinator> weak(&coordinator);
    QObject::connect(menu.addAction(QString::fromStdString(block.holdTitle)), &QAction::triggered, &menu, [weak] {
        if (weak) weak->toggleHeldApp();
    });
    if (!block.activities.empty()) {
        QMenu* activity = menu.addMenu(QStringLiteral("Activity"));
        // The loop takes the events, not the block's titles, because a click needs the whole
        // event. Each action captures its own copy, so it still opens that event if the list
        // changes while the menu is up.
        for (const SmartFocusEvent& event : coordinator.indicators()) {
            // Titles come from other programs (agent names, meeting titles): plain text, no mnemonics.
            const QString title = literalButtonText(QString::fromStdString(event.title()));
            QObject::connect(activity->addAction(title), &QAction::triggered, &menu, [weak, event] {
                if (weak) weak->openActivity(event);
            });
        }
        activity->addSeparator();
        QObject::connect(activity->addAction(QStringLiteral("Dismiss activity")), &QAction::triggered, &menu, [weak] {
            if (weak) weak->dismissActivity();
        });
    }
    menu.addSeparator();
}

}  // namespace perchlight
