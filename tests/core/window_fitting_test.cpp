/*
 * Checks where windows are put and how far they shrink. fittedWindow gives a content rectangle
 * that may be smaller than the wished size, whereas keptWithin only moves a rectangle and keeps
 * its size. Both take the frame margins into account, because the rectangles describe the content
 * without its frame.
 */
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "core/window_fitting.h"

using namespace perchlight;

namespace {

const Size settingsSize{800, 690};
const FrameMargins titled{1, 30, 1, 1};

// Widens the content by its margins on all four sides and asks whether the result lies within the
// area; touching an edge counts as inside.
bool frameInside(const Rect& available, const Rect& content, const FrameMargins& frame) {
    return content.x - frame.left >= available.x && content.y - frame.top >= available.y &&
           content.maxX() + frame.right <= available.maxX() && content.maxY() + frame.bottom <= available.maxY();
}

}  // namespace

TEST(WindowFittingTest, TheSettingsWindowKeepsItsSizeWhereItFitsAndShrinksWhereItDoesNot) {
    struct Case {
        std::string name;
        Rect available;
        std::optional<Point> remembered;
        Rect expected;
    };
    // Centring ignores the frame: (900 - 690) / 2 = 105. The frame then limits the place: under
    // the panel the height is 576 - 31 = 545, and centring would give 39.5, so the top is pushed
    // down to 24 + 30 = 54.
    const Case cases[] = {
        {"1440 x 900: its own size, centred", {0, 0, 1440, 900}, std::nullopt, {320, 105, 800, 690}},
        {"1024 x 600 under a 24-pixel panel: as high as fits, title bar under the panel",
         {0, 24, 1024, 576},
         std::nullopt,
         {112, 54, 800, 545}},
        {"1440 x 900 at scale 2 (720 x 450 logical)", {0, 0, 720, 450}, std::nullopt, {1, 30, 718, 419}},
        {"a second screen", {1440, 0, 1024, 768}, std::nullopt, {1552, 39, 800, 690}},
        {"remembered where it fits", {0, 0, 1440, 900}, Point{100, 80}, {100, 80, 800, 690}},
        {"remembered above and left of the screen", {0, 0, 1440, 900}, Point{-500, -26}, {1, 30, 800, 690}},
        {"remembered past the right and bottom", {0, 0, 1440, 900}, Point{2000, 700}, {639, 209, 800, 690}},
        {"remembered on a screen now gone, on a smaller one", {0, 0, 1024, 600}, Point{1800, 40}, {223, 30, 800, 569}},
    };
    for (const Case& c : cases) {
        const Rect fitted = fittedWindow(c.available, settingsSize, titled, c.remembered);
        EXPECT_EQ(fitted, c.expected) << c.name << ": " << fitted.x << "," << fitted.y << " " << fitted.width << "x"
                                      << fitted.height;
        EXPECT_TRUE(frameInside(c.available, fitted, titled)) << c.name;
    }
}

TEST(WindowFittingTest, AnAreaSmallerThanTheSmallestWindowKeepsItsTitleBarOnScreen) {
    const Rect tiny{0, 0, 300, 200};
    const Rect fitted = fittedWindow(tiny, settingsSize, titled, Point{-40, -40});
    // The size stops at 320 by 240 although the area is smaller. The window then overflows to the
    // right and bottom, since left and top win.
    EXPECT_EQ(fitted, (Rect{1, 30, 320, 240}));
    // Fixed-size windows (the new-reminder window, a sheet, a popover) keep their size.
    EXPECT_EQ(keptWithin({0, 0, 1024, 600}, {900, 500, 420, 300}, titled), (Rect{603, 299, 420, 300}));
    EXPECT_EQ(keptWithin({0, 0, 1024, 600}, {10, 40, 420, 300}, {}), (Rect{10, 40, 420, 300}));
    // Too large for the area, so it is set at the top left corner.
    EXPECT_EQ(keptWithin({0, 0, 200, 100}, {-50, 50, 420, 300}, {}), (Rect{0, 0, 420, 300}));
}
