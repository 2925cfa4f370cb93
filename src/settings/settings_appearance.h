#pragma once

#include <QObject>

#include "core/appearance_mode.h"

namespace perchlight {

// Dark when the Appearance choice says so, or when it follows the desktop
// and the desktop prefers dark.
bool settingsWindowIsDark(AppearanceMode mode, bool desktopPrefersDark);

// Whether the settings window draws dark. The window sets it from the
// Appearance choice and the desktop's colour scheme; kit widgets repaint when
// it changes.
class SettingsAppearance : public QObject {
    Q_OBJECT
public:
    static SettingsAppearance& instance();
    bool isDark() const { return dark_; }
    void setDark(bool dark);

signals:
    void darkChanged(bool dark);

private:
    bool dark_ = false;
};

}  // namespace perchlight
