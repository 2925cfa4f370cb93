#pragma once

#include <QWidget>

namespace perchlight {

class Preferences;

// A stand-in for the corner window: a frameless, translucent, always-on-top
// tool window that draws the empty corner outline where the settings place
// it, follows every settings and screen change, and lets clicks through.
class CornerOutlineWindow final : public QWidget {
    Q_OBJECT

public:
    explicit CornerOutlineWindow(Preferences& preferences, QWidget* parent = nullptr);

    // Places, shows or hides the window for the current settings and screens.
    void updatePlacement();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void watchScreens();

    Preferences& preferences_;
};

}  // namespace perchlight
