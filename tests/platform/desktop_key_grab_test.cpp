#include "platform/desktop_key_grab.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include "event_loop.h"

using namespace perchlight;

TEST(DesktopKeyGrab, QtKeysBecomeTheKeysymsTheKeyboardMapsThem) {
    const std::pair<int, unsigned long> cases[] = {
        {Qt::Key_Tab, XK_Tab},       {Qt::Key_Backtab, XK_Tab},
        {Qt::Key_Return, XK_Return}, {Qt::Key_Backspace, XK_BackSpace},
        {Qt::Key_Delete, XK_Delete}, {Qt::Key_PageDown, XK_Next},
        {Qt::Key_Left, XK_Left},     {Qt::Key_F1, XK_F1},
        {Qt::Key_F12, XK_F12},       {Qt::Key_Space, XK_space},
        {Qt::Key_A, XK_a},           {Qt::Key_N, XK_n},
        {Qt::Key_Comma, XK_comma},   {Qt::Key_Eacute, XK_eacute},
        {0x0416, 0x01000436},  // Ж: its lower case ж
    };
    for (const auto& [key, keysym] : cases) EXPECT_EQ(x11KeysymForQtKey(key), keysym) << std::hex << key;
    for (const int key : {0, 0x10, static_cast<int>(Qt::Key_unknown), static_cast<int>(Qt::Key_VolumeUp), 0xD800})
        EXPECT_EQ(x11KeysymForQtKey(key), 0u) << std::hex << key;
}

TEST(DesktopKeyGrab, WithoutAnXServerNothingIsKnown) {
    // No display server to ask here, and the program's application is a plain
    // core one, not a GUI one: no answer is made up.
    ensureCoreApplication();
    X11DesktopKeyGrabbing grabbing;
    EXPECT_EQ(grabbing.availability(QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_Tab)),
              DesktopKeyAvailability::unknown);
}
