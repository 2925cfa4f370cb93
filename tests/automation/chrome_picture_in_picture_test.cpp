/*
 * Runs the picture-in-picture controller and its system transport against a fake accessibility
 * tree of Chrome. An attempt looks for the media panel, presses the toolbar button if the panel is
 * missing, picks the entry for the playing video, presses its button and polls until the button
 * offers to exit. Press handlers change the fake tree the way Chrome would, and tests alter one
 * part of it to reach a given ending. The closing tests call the transport directly to pin down
 * the snapshot limits and the check made before a press.
 */
#include <gtest/gtest.h>

#include "automation/chrome_picture_in_picture.h"
#include "core/player_automation_error.h"
#include "fake_accessibility.h"

using namespace perchlight;
using namespace perchlight::testing;

namespace {

using ChromeKind = ChromePictureInPictureError::Kind;
constexpr std::int32_t chromePID = 812;

// Chrome with a toolbar button that opens the media controls panel, whose
// entry for the playing video has the picture-in-picture button.
struct FakeChrome {
    FakeAccessibility platform;
    std::shared_ptr<FakeElement> app = element("AXApplication", "Google Chrome");
    std::shared_ptr<FakeElement> browserWindow = element("AXWindow", "YouTube");
    std::shared_ptr<FakeElement> toolbar = element("AXButton", "Control your music, videos, and more");
    std::shared_ptr<FakeElement> panel = element("AXWindow", "Global Media Controls");
    std::shared_ptr<FakeElement> entry = element("AXGroup", "Song Title");
    std::shared_ptr<FakeElement> pipButton = element("AXButton", "Enter picture-in-picture");
    // When false, the press still reports success but the tree does not change, which leaves the
    // confirmation with nothing to find.
    bool pressOpensPictureInPicture = true;

    // The panel is filled here but not attached to the application, so it appears only after a
    // toolbar press or openPanel. The handlers capture this object, so it must not be copied or
    // moved once built.
    FakeChrome() {
        platform.apps = {{chromePID, "com.google.Chrome", false, false}};
        platform.roots[chromePID] = app;
        app->add(browserWindow);
        // Calls to add can be chained because each returns the element it was called on, so the
        // button and the web area are siblings.
        browserWindow->add(toolbar)->add(element("AXWebArea", "page"));
        // The artist is a value and not a title, so finding it depends on the snapshot reading
        // both attributes.
        entry->add(element("AXStaticText")->set("AXValue", std::string("Some Artist")))->add(pipButton);
        panel->add(entry);
        toolbar->handlers["AXPress"] = [this] {
            app->add(panel);
            return true;
        };
        pipButton->handlers["AXPress"] = [this] {
            // The new title is the only sign of success, and it is what the confirmation looks
            // for.
            if (pressOpensPictureInPicture) pipButton->set("AXTitle", std::string("Exit picture-in-picture"));
            return true;
        };
    }

    void openPanel() { app->add(panel); }

    // Each call builds a new transport and controller, so a second attempt in the same test shares
    // nothing with the first except the fake platform and its tree.
    ChromePictureInPictureResult open(const PlaybackSnapshot& item, const AutomationCancellation& token = {}) {
        SystemChromePictureInPictureTransport transport(platform);
        return ChromePictureInPictureController(transport).open(item, token);
    }
};

// Passing no artist leaves out the artist check, and passing a blank title gives an item that
// cannot be matched.
PlaybackSnapshot chromeItem(std::optional<std::string> title = "Song Title",
                            std::optional<std::string> artist = "Some Artist") {
    PlaybackSnapshot item;
    item.bundleIdentifier = "com.google.Chrome";
    item.processIdentifier = chromePID;
    item.title = std::move(title);
    item.artist = std::move(artist);
    return item;
}

}  // namespace

TEST(ChromePictureInPictureTest, OpensThePanelPressesTheEntrysButtonAndConfirms) {
    FakeChrome chrome;
    EXPECT_EQ(chrome.open(chromeItem()), ChromePictureInPictureResult::opened);
    // Chrome is brought forward once, because the panel has to be opened through the toolbar.
    EXPECT_EQ(chrome.platform.activations, std::vector<std::int32_t>{chromePID});
    EXPECT_EQ(chrome.toolbar->performed, std::vector<std::string>{"AXPress"});
    EXPECT_EQ(chrome.pipButton->performed, std::vector<std::string>{"AXPress"});
    EXPECT_DOUBLE_EQ(chrome.platform.messagingTimeout, 0.35);
}

TEST(ChromePictureInPictureTest, APanelAlreadyOpenNeedsNoActivationAndNoToolbarPress) {
    FakeChrome chrome;
    chrome.openPanel();
    EXPECT_EQ(chrome.open(chromeItem()), ChromePictureInPictureResult::opened);
    EXPECT_TRUE(chrome.platform.activations.empty());
    EXPECT_TRUE(chrome.toolbar->performed.empty());
}

TEST(ChromePictureInPictureTest, AnEntryAlreadyInPictureInPicturePressesNothing) {
    FakeChrome chrome;
    chrome.openPanel();
    // With this title the same button would end picture-in-picture, so pressing it would undo what
    // the user asked for.
    chrome.pipButton->set("AXTitle", std::string("Exit picture-in-picture"));
    EXPECT_EQ(chrome.open(chromeItem()), ChromePictureInPictureResult::alreadyOpen);
    EXPECT_TRUE(chrome.pipButton->performed.empty());
}

TEST(ChromePictureInPictureTest, EntriesAreMatchedByTitleAndCheckedByArtist) {
    {
        FakeChrome chrome;  // two tabs playing the same video
        chrome.openPanel();
        // This second entry shows no artist, yet the attempt ends as ambiguous. Entries with equal
        // titles are refused and the artist is not used to choose between them.
        chrome.panel->add(element("AXGroup", "Song Title")->add(element("AXButton", "Enter picture-in-picture")));
        EXPECT_EQ(failureKind<ChromePictureInPictureFailure>([&] { chrome.open(chromeItem()); }),
                  ChromeKind::ambiguous);
    }
    {
        FakeChrome chrome;  // the entry does not show the artist
        chrome.openPanel();
        EXPECT_EQ(
            failureKind<ChromePictureInPictureFailure>([&] { chrome.open(chromeItem("Song Title", "Other Artist")); }),
            ChromeKind::noMatchingVideo);
        // The same tree now matches, because an item without an artist has nothing to compare.
        EXPECT_EQ(chrome.open(chromeItem("Song Title", std::nullopt)), ChromePictureInPictureResult::opened);
    }
    {
        FakeChrome chrome;  // spacing and line breaks fold; case does not
        chrome.openPanel();
        // Folding trims the ends and turns each run of whitespace into one space, so this reads as
        // "Song Title".
        chrome.entry->set("AXTitle", std::string("  Song\n Title "));
        EXPECT_EQ(chrome.open(chromeItem()), ChromePictureInPictureResult::opened);
        chrome.entry->set("AXTitle", std::string("song title"));
        EXPECT_EQ(failureKind<ChromePictureInPictureFailure>([&] { chrome.open(chromeItem()); }),
                  ChromeKind::noMatchingVideo);
    }
    {
        FakeChrome chrome;  // a disabled button is no offer
        chrome.openPanel();
        // The entry still matches by title and artist, but without an enabled button it does not
        // count as a match.
        chrome.pipButton->set("AXEnabled", false);
        EXPECT_EQ(failureKind<ChromePictureInPictureFailure>([&] { chrome.open(chromeItem()); }),
                  ChromeKind::noMatchingVideo);
    }
}

TEST(ChromePictureInPictureTest, RefusesItemsItCannotWorkOn) {
    FakeChrome chrome;
    // A title of spaces only counts as no title. The item is not offered, and an attempt made
    // anyway is refused as well.
    EXPECT_FALSE(ChromePictureInPictureController::supports(chromeItem("   ")));
    EXPECT_EQ(failureKind<ChromePictureInPictureFailure>([&] { chrome.open(chromeItem("   ")); }),
              ChromeKind::noMatchingVideo);
    PlaybackSnapshot firefox = chromeItem();
    firefox.bundleIdentifier = "org.mozilla.firefox";
    // A wrong browser raises the general player failure and not the Chrome one, so callers have to
    // handle both types.
    EXPECT_EQ(failureKind<PlayerAutomationFailure>([&] { chrome.open(firefox); }),
              PlayerAutomationError::Kind::notRunning);
    chrome.platform.trusted = false;
    EXPECT_EQ(failureKind<ChromePictureInPictureFailure>([&] { chrome.open(chromeItem()); }),
              ChromeKind::accessibilityRequired);
    // Trust is restored so that the next refusal can only come from the missing controls.
    chrome.platform.trusted = true;
    chrome.browserWindow->children.clear();  // no panel, no toolbar button
    EXPECT_EQ(failureKind<ChromePictureInPictureFailure>([&] { chrome.open(chromeItem()); }),
              ChromeKind::controlsUnavailable);
}

TEST(ChromePictureInPictureTest, ConfirmationPollEndings) {
    {
        FakeChrome chrome;  // Chrome never shows the window
        chrome.openPanel();
        chrome.pressOpensPictureInPicture = false;
        EXPECT_EQ(failureKind<ChromePictureInPictureFailure>([&] { chrome.open(chromeItem()); }),
                  ChromeKind::unconfirmed);
        // The poll waits twelve times before it gives up as unconfirmed. The fake records the
        // waits.
        EXPECT_EQ(chrome.platform.waits.size(), 12u);
    }
    {
        FakeChrome chrome;  // the entry vanishes for a moment, then confirms
        chrome.openPanel();
        // Replaces the default handler, so the press removes the entry instead of changing the
        // button's title.
        chrome.pipButton->handlers["AXPress"] = [&] {
            chrome.panel->children.clear();
            return true;
        };
        // The first wait brings the entry back with its exit title. An entry that is missing
        // during confirmation is therefore not an error yet. The check for an empty panel keeps
        // later waits from adding the entry twice.
        chrome.platform.onWait = [&] {
            chrome.pipButton->set("AXTitle", std::string("Exit picture-in-picture"));
            if (chrome.panel->children.empty()) chrome.panel->add(chrome.entry);
        };
        EXPECT_EQ(chrome.open(chromeItem()), ChromePictureInPictureResult::opened);
    }
    {
        FakeChrome chrome;  // cancelled while confirming
        chrome.openPanel();
        chrome.pressOpensPictureInPicture = false;
        AutomationCancellation token;
        // Cancels during the first wait, so the poll has to look at the token between its checks.
        chrome.platform.onWait = [&] { token.cancel(); };
        EXPECT_EQ(failureKind<PlayerAutomationFailure>([&] { chrome.open(chromeItem(), token); }),
                  PlayerAutomationError::Kind::cancelled);
    }
    {
        FakeChrome chrome;  // the deadline passes while confirming
        chrome.openPanel();
        chrome.pressOpensPictureInPicture = false;
        // Each wait moves the fake clock on by 3, so the deadline passes before the twelve polls
        // are used up and the ending is timedOut, not unconfirmed.
        chrome.platform.onWait = [&] { chrome.platform.now += 3; };
        EXPECT_EQ(failureKind<PlayerAutomationFailure>([&] { chrome.open(chromeItem()); }),
                  PlayerAutomationError::Kind::timedOut);
    }
}

TEST(ChromePictureInPictureTest, SnapshotsAreBoundedInDepthAndSize) {
    struct Case {
        const char* name;
        int depth;  // a chain this deep below the application
        int extraElements;  // siblings beside the chain
        const char* deepestRole;
        bool fails;
    };
    // The application itself is at depth 0 and counts as an element: 1 application + 1 chain
    // element + 598 siblings = 600, the largest size that is read. The web area row shows that the
    // depth limit is applied even to a role whose content would be skipped.
    const Case cases[] = {
        {"depth 18 is read", 18, 0, "AXGroup", false},
        {"depth 19 fails", 19, 0, "AXGroup", true},
        {"a skipped role at depth 19 fails too", 19, 0, "AXWebArea", true},
        {"600 elements are read", 1, 598, "AXGroup", false},
        {"601 elements fail", 1, 599, "AXGroup", true},
    };
    for (const Case& c : cases) {
        FakeChrome chrome;
        // Removes the default window so that the depth and the element count come from the row
        // alone.
        chrome.app->children.clear();
        std::shared_ptr<FakeElement> parent = chrome.app;
        for (int depth = 1; depth <= c.depth; ++depth) {
            // Only the last link gets the special role. A skipped role higher up would hide the
            // rest of the chain.
            auto child = element(depth == c.depth ? c.deepestRole : "AXGroup");
            parent->add(child);
            parent = child;
        }
        for (int i = 0; i < c.extraElements; ++i) chrome.app->add(element("AXStaticText"));
        SystemChromePictureInPictureTransport transport(chrome.platform);
        // Gives none when nothing is thrown, so one comparison covers rows that pass and rows that
        // fail.
        const auto failure = failureKind<ChromePictureInPictureFailure>([&] { transport.snapshot(chromePID, {}); });
        EXPECT_EQ(failure.has_value(), c.fails) << c.name;
        if (c.fails) {
            EXPECT_EQ(failure, ChromeKind::controlsUnavailable) << c.name;
        }
    }
}

TEST(ChromePictureInPictureTest, SnapshotsSkipWebContentAndKeepNodesInPreOrder) {
    FakeChrome chrome;
    chrome.openPanel();
    SystemChromePictureInPictureTransport transport(chrome.platform);
    const auto roots = transport.snapshot(chromePID, {});
    ASSERT_EQ(roots.size(), 1u);
    std::vector<std::string> roles;
    std::vector<int> ids;
    for (const ChromeMediaNode* node : flatten(roots)) {
        roles.push_back(node->role);
        ids.push_back(node->id);
    }
    // The page's web area is absent although it sits beside the toolbar button. It uses up no ID
    // either, so the numbers run from 0 to 6 without a gap.
    EXPECT_EQ(roles, (std::vector<std::string>{"AXApplication", "AXWindow", "AXButton", "AXWindow", "AXGroup",
                                               "AXStaticText", "AXButton"}));
    EXPECT_EQ(ids, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    // Index 5 is the static text, whose label comes from its value because it has no title.
    EXPECT_EQ(flatten(roots)[5]->labels, std::vector<std::string>{"Some Artist"});
}

TEST(ChromePictureInPictureTest, PressChecksTheLiveElementIsStillTheSameEnabledButton) {
    FakeChrome chrome;
    chrome.openPanel();
    SystemChromePictureInPictureTransport transport(chrome.platform);
    auto roots = transport.snapshot(chromePID, {});
    // A copy of the button as it was at snapshot time. The press compares it with the live
    // element, so the changes below count even though the copy stays the same.
    const ChromeMediaNode button = ChromePictureInPictureController::pictureInPictureButton(roots, chromeItem());
    chrome.pipButton->set("AXEnabled", false);
    EXPECT_EQ(failureKind<ChromePictureInPictureFailure>([&] { transport.press(button, chromePID, {}); }),
              ChromeKind::changed);
    // Enabled again so that the changed title is the only difference left.
    chrome.pipButton->set("AXEnabled", true);
    chrome.pipButton->set("AXTitle", std::string("Mute"));
    EXPECT_EQ(failureKind<ChromePictureInPictureFailure>([&] { transport.press(button, chromePID, {}); }),
              ChromeKind::changed);
    // The title is still the wrong one here, yet the result is notRunning: the process is checked
    // before the element.
    chrome.platform.apps.front().bundleIdentifier = "org.other.app";  // the process id was reused
    EXPECT_EQ(failureKind<PlayerAutomationFailure>([&] { transport.press(button, chromePID, {}); }),
              PlayerAutomationError::Kind::notRunning);
}
