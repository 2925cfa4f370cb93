#pragma once

#include <QKeyCombination>

namespace perchlight {

// Whether a key combination can reach the app's windows at all. A window
// manager or a desktop shortcut daemon that binds a combination grabs it on
// the root window, and from then on every press goes to that client: no
// window of ours sees it, focused or not.
enum class DesktopKeyAvailability {
    free,  // nobody else holds it
    takenByDesktop,  // another client grabbed it
    unknown,  // not an X11 session, or a key this keyboard lacks
};

// Asks the display server who holds a key combination.
class DesktopKeyGrabbing {
public:
    virtual ~DesktopKeyGrabbing() = default;
    virtual DesktopKeyAvailability availability(QKeyCombination keys) = 0;
};

// X11: grabs the combination on the root window and lets it go at once. The
// server refuses a grab another client holds (BadAccess), which is how the
// desktop's own bindings are told apart. Nothing stays grabbed.
class X11DesktopKeyGrabbing final : public DesktopKeyGrabbing {
public:
    DesktopKeyAvailability availability(QKeyCombination keys) override;
};

// The X keysym of a Qt key, 0 for a key that has none.
unsigned long x11KeysymForQtKey(int qtKey);

}  // namespace perchlight
