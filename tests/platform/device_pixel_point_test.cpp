// A tray host's click, sent in the display server's pixels, lands where it
// was in Qt's coordinates at any scale.
#include <gtest/gtest.h>

#include "platform/device_pixel_point.h"

using namespace perchlight;

TEST(DevicePixelPoint, AClickInTheDisplayServersPixelsLandsWhereItWas) {
    // 2880×1800 pixels at ratio 2 beside a 1920×1080 screen at ratio 1: Qt
    // keeps the second screen's corner at pixel 2880.
    const std::vector<ScaledScreen> scaledBeside = {{QRect(0, 0, 1440, 900), 2.0}, {QRect(2880, 0, 1920, 1080), 1.0}};
    struct Case {
        const char* what;
        std::vector<ScaledScreen> screens;
        QPoint sent;
        QPoint expected;
    };
    const std::vector<Case> cases = {
        {"unscaled", {{QRect(0, 0, 1440, 900), 1.0}}, {1300, 880}, {1300, 880}},
        {"the tray's corner at twice the scale", {{QRect(0, 0, 1440, 900), 2.0}}, {2800, 1760}, {1400, 880}},
        {"a fractional scale", {{QRect(0, 0, 1920, 1200), 1.5}}, {2700, 1700}, {1800, 1133}},
        {"the scaled screen of two", scaledBeside, {100, 1790}, {50, 895}},
        {"the unscaled screen right of a scaled one", scaledBeside, {3000, 1000}, {3000, 1000}},
        {"a scaled screen right of an unscaled one",
         {{QRect(0, 0, 1920, 1080), 1.0}, {QRect(1920, 0, 1440, 900), 2.0}},
         {1920 + 2800, 1760},
         {1920 + 1400, 880}},
        {"off every screen: the first screen's scale", {{QRect(0, 0, 1440, 900), 2.0}}, {4000, 100}, {2000, 50}},
        {"no screen: as sent", {}, {2800, 1760}, {2800, 1760}},
    };
    for (const Case& c : cases) EXPECT_EQ(logicalPointOfDevicePixel(c.sent, c.screens), c.expected) << c.what;
}
