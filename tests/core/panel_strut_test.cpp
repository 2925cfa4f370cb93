/*
 * Checks how the space that X11 panels reserve along the desktop's edges is read. `bottomStrut`
 * turns the twelve-value partial strut or the older four-value one into a rectangle at the bottom,
 * and `keepsNoStrut` tells whether a window reserves nothing. `edgeThatShowsWindow` turns a
 * separate list of numbers into a screen edge.
 */
#include <gtest/gtest.h>

#include "core/panel_strut.h"

using namespace perchlight;

namespace {

// _NET_WM_STRUT_PARTIAL: left, right, top, bottom, then the stretches.
std::vector<std::uint32_t> partialStrut(std::uint32_t bottom, std::uint32_t firstX, std::uint32_t lastX) {
    return {0, 0, 0, bottom, 0, 0, 0, 0, 0, 0, firstX, lastX};
}

}  // namespace

TEST(PanelStrutTest, BottomStretchFromEitherStrut) {
    const Size desktop{1440, 900};
    struct Case {
        const char* what;
        std::vector<std::uint32_t> partial;
        std::vector<std::uint32_t> whole;
        std::optional<Rect> expected;
    };
    // Both ends of a stretch are included: 400 to 1039 is 1039 - 400 + 1 = 640 wide, and a
    // thickness of 64 puts the top at 900 - 64 = 836. An end of 99999 is cut at the desktop's
    // 1440, leaving 240 from 1200.
    const std::vector<Case> cases{
        {"full width", partialStrut(44, 0, 1439), {}, Rect{0, 856, 1440, 44}},
        {"centred dock", partialStrut(64, 400, 1039), {}, Rect{400, 836, 640, 64}},
        {"the partial strut wins", partialStrut(44, 1300, 1439), {0, 0, 0, 60}, Rect{1300, 856, 140, 44}},
        {"older strut: the whole edge", {}, {0, 0, 0, 30}, Rect{0, 870, 1440, 30}},
        {"a top panel", {0, 0, 32, 0, 0, 0, 0, 0, 0, 1439, 0, 0}, {}, std::nullopt},
        {"none", {}, {}, std::nullopt},
        {"too short to read", {0, 0, 0, 44, 0}, {0, 0}, std::nullopt},
        // Another program's values are bounded to the desktop.
        {"past the right edge", partialStrut(44, 1200, 99999), {}, Rect{1200, 856, 240, 44}},
        {"taller than the desktop", partialStrut(0xffffffff, 0, 1439), {}, Rect{0, 0, 1440, 900}},
        {"stretch backwards", partialStrut(44, 900, 100), {}, std::nullopt},
        {"starts past the desktop", partialStrut(44, 2000, 3000), {}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(bottomStrut(c.partial, c.whole, desktop), c.expected) << c.what;
    // A desktop without size leaves no room for a rectangle.
    EXPECT_EQ(bottomStrut(partialStrut(44, 0, 1439), {}, {0, 0}), std::nullopt);
}

TEST(PanelStrutTest, AWindowThatKeepsNoStrutAndItsEdge) {
    struct Case {
        const char* what;
        std::vector<std::uint32_t> partial;
        std::vector<std::uint32_t> whole;
        bool keepsNone;
    };
    // The last case has 44 in the bottom place, but four values are too few for a partial strut
    // and are not read as an older one either.
    const std::vector<Case> cases{
        {"no strut", {}, {}, true},
        {"a strut of zeros, as a hiding panel keeps", partialStrut(0, 0, 0), {0, 0, 0, 0}, true},
        {"a bottom strut", partialStrut(44, 0, 1439), {}, false},
        {"a left strut", {48, 0, 0, 0, 0, 899, 0, 0, 0, 0, 0, 0}, {}, false},
        {"older strut only", {}, {0, 0, 32, 0}, false},
        // The partial strut wins, as in `bottomStrut`.
        {"partial zeros over an older strut", partialStrut(0, 0, 0), {0, 0, 0, 30}, true},
        {"too short to read", {0, 0, 0, 44}, {0, 0}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(keepsNoStrut(c.partial, c.whole), c.keepsNone) << c.what;

    // Only the first number decides, so the 7 after the 3 has no effect. Higher bits do not change
    // the edge: 0x102 is 0x100 + 2 and gives the same edge as 2.
    EXPECT_EQ(edgeThatShowsWindow({2}), ScreenEdge::bottom);
    EXPECT_EQ(edgeThatShowsWindow({0x102}), ScreenEdge::bottom) << "windows can cover it";
    EXPECT_EQ(edgeThatShowsWindow({1}), ScreenEdge::right);
    EXPECT_EQ(edgeThatShowsWindow({3, 7}), ScreenEdge::left);
    EXPECT_EQ(edgeThatShowsWindow({0}), ScreenEdge::top);
    EXPECT_EQ(edgeThatShowsWindow({4}), std::nullopt) << "a floating panel's";
    EXPECT_EQ(edgeThatShowsWindow({}), std::nullopt);
}
