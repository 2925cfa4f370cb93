#pragma once

namespace perchlight {

// The app's one reverse-DNS id: the name of its desktop entry
// (<id>.desktop), AppStream component, icon, autostart entry, the desktop
// file name it tells the desktop, the `desktop-entry` of its notifications
// and its session bus name. The install rules use the same text.
inline constexpr const char* appId = "app.perchlight.Perchlight";

// The autostart entry's earlier name, moved to the id's name when found.
inline constexpr const char* legacyAutostartName = "app.perchlight.desktop";

}  // namespace perchlight
