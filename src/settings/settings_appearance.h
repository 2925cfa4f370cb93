#pragma once

#include <QObject>

namespace perchlight {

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
