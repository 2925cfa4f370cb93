#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/corner_app.h"
#include "core/corner_geometry.h"

class QMenu;

namespace perchlight {

class AppModel;

// The context menu every card, the minimised mark and the resize grip show.
struct CornerOptionsMenuItems {
    std::function<void()> onSettings;
    bool canSwitchApp = false;
    std::function<void()> onSwitchApp;
    PlayerCorner corner = PlayerCorner::right;
    std::function<void()> onMoveCorner;
    bool minimizeWhenIdle = false;
    std::function<void()> onToggleMinimization;
    // The Smart Focus items that head the menu, when Smart Focus offers them.
    std::function<void(QMenu&)> smartFocusItems;
    std::function<void()> onQuit;

    // The items of a card, bound to the model: its own settings page, the
    // next card, the other corner, idle minimising flipped, and quitting.
    static CornerOptionsMenuItems forApp(AppModel& model, CornerApp app);

    // The rows after the Smart Focus items, in order; an empty title is the divider.
    struct Entry {
        std::string title;
        bool enabled = true;
        std::string shortcut;  // a key sequence in portable text, or empty
        friend bool operator==(const Entry&, const Entry&) = default;
    };
    std::vector<Entry> entries() const;

    // Appends the items to a menu; their actions run the callbacks.
    void addTo(QMenu& menu) const;
};

// "Move to left corner" in the right corner, "Move to right corner" in the left.
std::string moveCornerMenuTitle(PlayerCorner corner);

}  // namespace perchlight
