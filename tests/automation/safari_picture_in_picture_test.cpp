/*
 * Checks how picture in picture is opened in Safari through its accessibility tree. A fake Safari
 * builds an application, window, tab and audio indicator on the fake platform, and its handlers
 * add and remove the menu as actions arrive. Tests run the real controller and system transport
 * over it, then check the result or failure kind together with the state left behind: the mode,
 * the menu, the clicks and the activations. The menu's label follows the current mode when it is
 * built, so reopening it shows whether the choice took effect.
 */
#include <gtest/gtest.h>

#include "automation/safari_picture_in_picture.h"
#include "core/player_automation_error.h"
#include "fake_accessibility.h"

using namespace perchlight;
using namespace perchlight::testing;

namespace {

using SafariKind = SafariPictureInPictureError::Kind;
constexpr std::int32_t safariPID = 400;
constexpr std::int32_t webKitPID = 401;

std::shared_ptr<FakeElement> identified(std::string role, std::string identifier) {
    auto e = element(std::move(role));
    e->set("AXIdentifier", std::move(identifier));
    return e;
}

// Safari with one window whose selected tab plays the item; the audio
// indicator's menu offers picture in picture and turns into "Exit" once chosen.
struct FakeSafari {
    FakeAccessibility platform;
    std::shared_ptr<FakeElement> app = element("AXApplication", "Safari");
    std::shared_ptr<FakeElement> window = identified("AXWindow", "SafariWindow?1");
    std::shared_ptr<FakeElement> tab = identified("AXRadioButton", "TabBarTab?1");
    std::shared_ptr<FakeElement> indicator = identified("AXButton", "UnifiedField._audioIndicator");
    // Still points at the latest menu after it closes, so tests can read what was performed on it.
    // It also keeps the menu and its items alive while an item's handler removes the menu from the
    // window.
    std::shared_ptr<FakeElement> menu;
    bool pictureInPicture = false;
    // When false, choosing the item still reports success and closes the menu, but the mode does
    // not change.
    bool choosingOpensPictureInPicture = true;

    FakeSafari() {
        // Both processes are in the table, but only Safari's gets a tree below; the web process
        // has none to read.
        platform.apps = {{safariPID, "com.apple.Safari", false, false},
                         {webKitPID, "com.apple.WebKit.GPU", false, false}};
        platform.roots[safariPID] = app;
        app->add(window);
        tab->set("AXValue", true);
        // The tab's own AXValue is the bool true, so its title has to come from this child's text.
        tab->add(identified("AXStaticText", "UnifiedTabBarButton._titleTextField")
                     ->set("AXValue", std::string("Song Title - YouTube")));
        window->actions = {"AXRaise"};
        // Both become children of the window, the indicator last; a test below removes it with
        // pop_back.
        window->add(tab)->add(indicator);
        indicator->actions = {"AXPress", "AXShowMenu"};
        indicator->handlers["AXShowMenu"] = [this] {
            showMenu();
            return true;
        };
    }

    void showMenu() {
        menu = element("AXMenu");
        // A new menu is built for each opening, as the label is fixed here: after a successful
        // choice the next menu says "Exit".
        auto item = element("AXMenuItem", pictureInPicture ? "Exit Picture in Picture" : "Enter Picture in Picture");
        item->handlers["AXPress"] = [this] {
            if (choosingOpensPictureInPicture) pictureInPicture = true;
            closeMenu();
            return true;
        };
        // The wanted item comes second, so taking the first entry would press "Mute Tab".
        menu->add(element("AXMenuItem", "Mute Tab"))->add(item);
        menu->handlers["AXCancel"] = [this] {
            closeMenu();
            return true;
        };
        window->add(menu);
    }
    void closeMenu() {
        auto& children = window->children;
        // Removes by pointer and does nothing if the menu is already gone.
        children.erase(std::remove(children.begin(), children.end(), menu), children.end());
    }
    bool menuOpen() const {
        // Before the first opening menu is null and matches no child, so the answer is false.
        return std::find(window->children.begin(), window->children.end(), menu) != window->children.end();
    }

    ChromePictureInPictureResult open(const PlaybackSnapshot& item, const AutomationCancellation& token = {}) {
        // The real transport runs on the fake platform, so each test covers the controller and the
        // transport together.
        SystemSafariPictureInPictureTransport transport(platform);
        return SafariPictureInPictureController(transport).open(item, token);
    }
};

PlaybackSnapshot safariItem(std::string title = "Song Title") {
    PlaybackSnapshot item;
    item.bundleIdentifier = "com.apple.Safari";
    item.processIdentifier = safariPID;
    item.title = std::move(title);
    return item;
}

}  // namespace

TEST(SafariPictureInPictureTest, ChoosesTheMenuItemAndConfirmsByReopeningTheMenu) {
    FakeSafari safari;
    EXPECT_EQ(safari.open(safariItem()), ChromePictureInPictureResult::opened);
    EXPECT_TRUE(safari.pictureInPicture);
    // Choosing the item closes the first menu. The one opened to read "Exit" has to be cancelled
    // separately, or it would stay on screen.
    EXPECT_FALSE(safari.menuOpen()) << "the confirming menu is closed again";
    EXPECT_EQ(safari.platform.activations, std::vector<std::int32_t>{safariPID});
}

TEST(SafariPictureInPictureTest, SupportsSafariAndItsWebProcessesOnly) {
    PlaybackSnapshot gpu = safariItem();
    gpu.bundleIdentifier = "com.apple.WebKit.GPU";
    gpu.processIdentifier = webKitPID;
    gpu.parentApplicationBundleIdentifier = "com.apple.Safari";
    EXPECT_TRUE(SafariPictureInPictureController::supports(gpu));
    FakeSafari safari;
    // The item names process 401, which has no tree, so success means that Safari's tree under 400
    // was found through the process table.
    EXPECT_EQ(safari.open(gpu), ChromePictureInPictureResult::opened) << "reads the one Safari's tree";

    PlaybackSnapshot otherParent = gpu;
    otherParent.parentApplicationBundleIdentifier = "com.example.Browser";
    EXPECT_FALSE(SafariPictureInPictureController::supports(otherParent));
    // A title of nothing but whitespace could not identify a tab, so the item is refused.
    EXPECT_FALSE(SafariPictureInPictureController::supports(safariItem(" \n ")));
    EXPECT_FALSE(BrowserPictureInPictureController::supports(otherParent));
}

TEST(SafariPictureInPictureTest, TabsMatchByTitleOrTitleAndYouTube) {
    {
        FakeSafari safari;  // merely containing the title is no match
        // The tab reads "Song Title - YouTube". "Song Title" matches it with the suffix, while
        // "Song" equals neither the full text nor the part before the suffix.
        EXPECT_EQ(failureKind<SafariPictureInPictureFailure>([&] { safari.open(safariItem("Song")); }),
                  SafariKind::noMatchingTab);
    }
    {
        FakeSafari safari;  // the same video in two windows
        auto second = identified("AXWindow", "SafariWindow?2");
        // This tab matches by its plain title and the first by title and suffix. With two matches
        // none is chosen.
        second->add(identified("AXRadioButton", "TabBarTab?9")->set("AXTitle", std::string("Song Title")));
        safari.app->add(second);
        EXPECT_EQ(failureKind<SafariPictureInPictureFailure>([&] { safari.open(safariItem()); }),
                  SafariKind::ambiguous);
    }
}

TEST(SafariPictureInPictureTest, TargetNeedsExactlyOneSafari) {
    FakeSafari safari;
    // The item's own process 400 is still running, but a second Safari makes the target unclear
    // and is reported as notRunning.
    safari.platform.apps.push_back({402, "com.apple.Safari", false, false});
    EXPECT_EQ(failureKind<PlayerAutomationFailure>([&] { safari.open(safariItem()); }),
              PlayerAutomationError::Kind::notRunning);
}

TEST(SafariPictureInPictureTest, IndicatorAndMenuOutcomes) {
    {
        FakeSafari safari;  // no indicator
        // The indicator was added last, so this removes it and leaves the tab.
        safari.window->children.pop_back();
        EXPECT_EQ(failureKind<SafariPictureInPictureFailure>([&] { safari.open(safariItem()); }),
                  SafariKind::unavailable);
    }
    {
        FakeSafari safari;  // two indicators
        safari.window->add(identified("AXButton", "UnifiedField._audioIndicator"));
        EXPECT_EQ(failureKind<SafariPictureInPictureFailure>([&] { safari.open(safariItem()); }),
                  SafariKind::unavailable);
    }
    {
        FakeSafari safari;  // already in picture in picture: the opened menu is closed again
        safari.pictureInPicture = true;
        EXPECT_EQ(safari.open(safariItem()), ChromePictureInPictureResult::alreadyOpen);
        EXPECT_FALSE(safari.menuOpen());
        // AXCancel is the one action on this menu; the "Exit" item must not be pressed, as that
        // would end the mode the user asked for.
        EXPECT_EQ(safari.menu->performed, std::vector<std::string>{"AXCancel"});
    }
    {
        FakeSafari safari;  // Safari never confirms
        // The press succeeds but a reopened menu still offers "Enter", so success may not be
        // reported.
        safari.choosingOpensPictureInPicture = false;
        EXPECT_EQ(failureKind<SafariPictureInPictureFailure>([&] { safari.open(safariItem()); }),
                  SafariKind::unconfirmed);
        EXPECT_FALSE(safari.menuOpen());
    }
}

TEST(SafariPictureInPictureTest, WithoutAMenuActionTheIndicatorIsRightClickedOnlyWhereItIsHit) {
    auto setUp = [](FakeSafari& safari, double width) {
        // Drops AXShowMenu from the offered actions. Its handler stays registered, so the check
        // for a recorded click is what proves that the menu came from a right click.
        safari.indicator->actions = {"AXPress"};
        safari.indicator->pid = safariPID;
        safari.indicator->set("AXPosition", AccessibilityElement::Point{100, 20});
        safari.indicator->set("AXSize", AccessibilityElement::Size{width, 16});
        safari.platform.onClick = [&safari] { safari.showMenu(); };
    };
    {
        FakeSafari safari;
        setUp(safari, 20);
        safari.platform.hit = safari.indicator;
        EXPECT_EQ(safari.open(safariItem()), ChromePictureInPictureResult::opened);
        // Stops the test here if nothing was clicked, since front() on an empty vector is
        // undefined.
        ASSERT_FALSE(safari.platform.clicks.empty());
        // The click goes to the centre of the frame: 100 + 20 / 2 = 110 across and 20 + 16 / 2 =
        // 28 down.
        EXPECT_DOUBLE_EQ(safari.platform.clicks.front().point.x, 110);
        EXPECT_DOUBLE_EQ(safari.platform.clicks.front().point.y, 28);
    }
    {
        FakeSafari safari;  // something else covers the button
        setUp(safari, 20);
        safari.platform.hit = element("AXButton", "Other");
        EXPECT_EQ(failureKind<SafariPictureInPictureFailure>([&] { safari.open(safariItem()); }), SafariKind::changed);
        // The hit test comes before the click, so the covering element never receives one.
        EXPECT_TRUE(safari.platform.clicks.empty());
    }
    {
        FakeSafari safari;  // no usable frame
        // Only the width differs from the first case, 100 instead of 20, and the hit would
        // succeed; the frame alone causes the refusal.
        setUp(safari, 100);
        safari.platform.hit = safari.indicator;
        EXPECT_EQ(failureKind<SafariPictureInPictureFailure>([&] { safari.open(safariItem()); }),
                  SafariKind::controlsUnavailable);
    }
}

TEST(SafariPictureInPictureTest, CancellingAfterTheMenuWasSeenClosesIt) {
    FakeSafari safari;
    AutomationCancellation token;
    // Hops: activation, the selection's frontmost check, the menu's, then the
    // one before choosing the item, when a snapshot has seen the menu.
    safari.platform.onMainThreadHop = [&] {
        // The platform counts a hop before calling this hook and checks the token after it, so the
        // fourth hop's job, choosing the item, does not run. A change in the number of earlier
        // hops moves the moment tested here.
        if (safari.platform.mainThreadHops == 4) token.cancel();
    };
    EXPECT_EQ(failureKind<PlayerAutomationFailure>([&] { safari.open(safariItem(), token); }),
              PlayerAutomationError::Kind::cancelled);
    EXPECT_FALSE(safari.menuOpen());
    // Closing the menu has to work although the token is already cancelled.
    EXPECT_EQ(safari.menu->performed, std::vector<std::string>{"AXCancel"});
    EXPECT_FALSE(safari.pictureInPicture);
}

TEST(SafariPictureInPictureTest, ALostTrustShowsTheSentenceThatNamesNoBrowser) {
    FakeSafari safari;
    safari.platform.trusted = false;
    try {
        safari.open(safariItem());
        FAIL() << "expected a failure";
    } catch (const ChromePictureInPictureFailure& failure) {
        EXPECT_EQ(failure.error().kind, ChromePictureInPictureError::Kind::accessibilityRequired);
    }
}
