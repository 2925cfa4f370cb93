#pragma once

#include <string>
#include <vector>

#include "core/smart_focus_settings.h"
#include "smartfocus/smart_focus_event.h"

class QMenu;

namespace perchlight {

class SmartFocusCoordinator;

// The block of Smart Focus entries that heads every corner menu: the hold
// toggle, the "Activity" submenu while something is pending, and a divider;
// nothing at all while Smart Focus is off.
struct SmartFocusMenuBlock {
    bool shown = false;
    std::string holdTitle;  // "Stay on this app" or "Resume Smart Focus"
    std::vector<std::string> activities;  // the pending events' titles, in the activity list's order

    static SmartFocusMenuBlock from(const SmartFocusSettings& settings, const std::vector<SmartFocusEvent>& indicators);
};

// Adds the block to a menu; its actions go to the coordinator.
void addSmartFocusItems(QMenu& menu, SmartFocusCoordinator& coordinator, const SmartFocusSettings& settings);

}  // namespace perchlight
