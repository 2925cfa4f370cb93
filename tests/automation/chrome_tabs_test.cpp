/*
 * Checks listing, closing and matching of Chrome tabs against an in-memory browser. A fake holds
 * windows and tabs, and its scripted transport passes the controller's events to one function that
 * reads the object specifier and replies from that state, or refuses with an error. Tests set the
 * state, call the controller, then look at the returned tabs, the failure kind, the events sent or
 * the tabs really closed. Since replies are built when an event arrives, changing the state
 * between two calls imitates a browser that moved on meanwhile.
 */
#include <set>

#include <gtest/gtest.h>

#include "automation/chrome_tabs.h"
#include "core/player_automation_error.h"
#include "scripted_apple_event_transport.h"

using namespace perchlight;
using namespace perchlight::testing;

namespace {

using T = AppleEventDescriptor;
using TabKind = ChromeTabError::Kind;
constexpr std::int32_t tabsChromePID = 812;

// Chrome's windows and tabs behind the scripted transport, answering the
// listing's and the close's events by their object specifiers.
struct FakeChromeTabs {
    struct Tab {
        std::string id, title, url;
    };
    struct Window {
        std::string id;
        std::vector<Tab> tabs;
    };
    std::vector<Window> windows;
    std::set<std::string> vanishingWindows;  // refused with -1728 when their tabs are asked for
    // Runs when a close event arrives but before its tab is looked up, so a test can change the
    // tabs after the controller's own checks.
    std::function<void()> beforeClose;
    std::vector<std::string> closed;
    ScriptedAppleEventTransport transport;

    // The handler captures this, so the fake must stay where it was built; a copy's transport
    // would still answer from the original.
    FakeChromeTabs() {
        transport.onSend = [this](const AppleEvent& event, const ApplicationTarget&) { return answer(event); };
    }

    // Both lookups are dereferenced unchecked: the specifier must select its object by a text id.
    static std::string idOf(const AppleEventDescriptor& specifier) {
        return *specifier.find(fourCharCode("seld"))->stringValue();
    }

    // Returns null for an unknown id. The pointer goes into the vector and is valid until windows
    // is changed.
    Window* window(const std::string& id) {
        for (auto& w : windows)
            if (w.id == id) return &w;
        return nullptr;
    }

    static T record(const Tab& tab) {
        T r = T::record();
        r.set(fourCharCode("ID  "), T::text(tab.id));
        r.set(fourCharCode("pnam"), T::text(tab.title));
        r.set(fourCharCode("URL "), T::text(tab.url));
        return r;
    }

    static T reply(T value) {
        T r = T::record();
        r.set(directObjectKeyword, std::move(value));
        return r;
    }

    T answer(const AppleEvent& event) {
        const T& object = *event.parameters.find(directObjectKeyword);
        // For a close, the direct object is the tab specifier itself, so its selector holds the
        // tab id. The search covers all windows and returns right after the erase, which has
        // invalidated the iterator.
        if (event.eventID == fourCharCode("clos")) {
            if (beforeClose) beforeClose();
            const std::string tabID = idOf(object);
            for (auto& w : windows)
                for (auto it = w.tabs.begin(); it != w.tabs.end(); ++it)
                    if (it->id == tabID) {
                        closed.push_back(tabID);
                        w.tabs.erase(it);
                        return T::record();
                    }
            throw PlayerAutomationFailure(PlayerAutomationError::rejected(-1728));
        }
        // A listing event asks for a property of a container: the selector holds the property's
        // code and "from" holds what it is read from.
        const FourCharCode property = object.find(fourCharCode("seld"))->code();
        const T& container = *object.find(fourCharCode("from"));
        if (property == fourCharCode("ID  ")) {  // the window ids
            std::vector<T> ids;
            for (const auto& w : windows) ids.push_back(T::text(w.id));
            return reply(T::list(ids));
        }
        // Here the container is a tab specifier, and its own "from" is the window specifier. The
        // nesting is property, then tab, then window.
        const FourCharCode wanted = container.find(fourCharCode("want"))->code();
        const T& windowSpecifier = *container.find(fourCharCode("from"));
        Window* w = window(idOf(windowSpecifier));
        // An unknown window and one marked as vanishing are refused alike, so a window can be
        // named in the id list and still fail here.
        if (!w || vanishingWindows.count(w->id)) throw PlayerAutomationFailure(PlayerAutomationError::rejected(-1728));
        if (container.find(fourCharCode("form"))->code() == fourCharCode("indx")) {  // every tab of a window
            EXPECT_EQ(wanted, fourCharCode("CrTb"));
            std::vector<T> records;
            for (const auto& tab : w->tabs) records.push_back(record(tab));
            return reply(T::list(records));
        }
        // Reading one tab by id gives the same record shape as the listing; an id the window lacks
        // ends in the refusal below.
        for (const auto& tab : w->tabs)  // one tab by id
            if (tab.id == idOf(container)) return reply(record(tab));
        throw PlayerAutomationFailure(PlayerAutomationError::rejected(-1728));
    }

    std::vector<ChromeTab> list(const AutomationCancellation& token = {}) {
        return ChromeTabController(transport).tabs(chromeItem(), token);
    }

    // Carries the same process id that the expected tabs are checked against.
    static PlaybackSnapshot chromeItem() {
        PlaybackSnapshot item;
        item.bundleIdentifier = "com.google.Chrome";
        item.processIdentifier = tabsChromePID;
        item.title = "Song";
        return item;
    }
};

template <typename Run>
std::optional<TabKind> tabFailure(Run run) {
    // Catches ChromeTabFailure alone. A PlayerAutomationFailure passes through, so a test
    // expecting one needs its own try block.
    try {
        run();
    } catch (const ChromeTabFailure& failure) {
        return failure.error().kind;
    }
    return std::nullopt;
}

std::vector<FakeChromeTabs::Window> windowsWithTabs(const std::vector<int>& tabCounts) {
    std::vector<FakeChromeTabs::Window> windows;
    // Tab ids run on across windows: counts {1, 1, 1} give windows "1" to "3" with tabs 1001, 1002
    // and 1003. Restarting per window would create duplicates, which the listing drops, and the
    // totals in the limit test would no longer hold.
    int tabID = 1000;
    for (std::size_t w = 0; w < tabCounts.size(); ++w) {
        FakeChromeTabs::Window window{std::to_string(w + 1), {}};
        for (int t = 0; t < tabCounts[w]; ++t) {
            ++tabID;
            window.tabs.push_back({std::to_string(tabID), "Tab " + std::to_string(tabID),
                                   "https://example.org/" + std::to_string(tabID)});
        }
        windows.push_back(window);
    }
    return windows;
}

}  // namespace

TEST(ChromeTabControllerTest, ListsEveryWindowsTabsWithTheirPositions) {
    FakeChromeTabs chrome;
    chrome.windows = {{"17", {{"101", "Song - YouTube", "https://youtube.com/a"}, {"102", "", "https://b.org"}}},
                      {"18", {{"103", "Mail", "https://mail.org"}}}};
    const auto tabs = chrome.list();
    ASSERT_EQ(tabs.size(), 3u);
    EXPECT_EQ(tabs[0], (ChromeTab{tabsChromePID, "17", "101", "Song - YouTube", "https://youtube.com/a", 1, 1}));
    EXPECT_EQ(tabs[1].title, "") << "an empty title is listed";
    // The id joins process, window and tab ids with colons. Window "18" comes second in the list,
    // hence number 2 below.
    EXPECT_EQ(tabs[2].id(), "812:18:103");
    EXPECT_EQ(tabs[2].windowNumber, 2);
    // Two windows take one request for the ids and one per window, yet authorization is asked for
    // once.
    EXPECT_EQ(chrome.transport.authorized.size(), 1u);
}

TEST(ChromeTabControllerTest, ListingLimitsAndReplyShapes) {
    struct Case {
        const char* name;
        std::vector<int> tabsPerWindow;
        std::optional<TabKind> failure;
        // The bound is one request for the window ids plus one per window: 100 windows give 101,
        // two windows give 3. With 101 windows it is 1, as the id list alone shows there are too
        // many. For 2,001 tabs the second window's reply is needed to pass the limit, so 3 are
        // allowed.
        std::size_t eventsAtMost;
    };
    const std::vector<int> hundredWindows(100, 0);
    const std::vector<int> hundredAndOne(101, 0);
    const Case cases[] = {
        {"no windows", {}, std::nullopt, 1},
        {"100 windows are listed", hundredWindows, std::nullopt, 101},
        {"101 windows are too many, before any tab request", hundredAndOne, TabKind::tooManyTabs, 1},
        {"exactly 2,000 tabs", {1000, 1000}, std::nullopt, 3},
        {"2,001 tabs", {1000, 1001}, TabKind::tooManyTabs, 3},
    };
    for (const Case& c : cases) {
        FakeChromeTabs chrome;
        chrome.windows = windowsWithTabs(c.tabsPerWindow);
        const auto failure = tabFailure([&] { chrome.list(); });
        EXPECT_EQ(failure, c.failure) << c.name;
        EXPECT_LE(chrome.transport.sent.size(), c.eventsAtMost) << c.name;
    }
}

TEST(ChromeTabControllerTest, AWindowThatClosedMeanwhileIsSkippedAndNumbersKeepTheirPositions) {
    FakeChromeTabs chrome;
    chrome.windows = windowsWithTabs({1, 1, 1});
    chrome.vanishingWindows = {"2"};
    const auto tabs = chrome.list();
    ASSERT_EQ(tabs.size(), 2u);
    // The id list still names window "2" and only its tab request is refused, so the last window
    // is second in the result but keeps number 3.
    EXPECT_EQ(tabs[1].windowNumber, 3);
}

TEST(ChromeTabControllerTest, BadTabsAndDuplicates) {
    {
        FakeChromeTabs chrome;  // an empty URL fails the whole listing
        // Tab "5" is valid, yet it is not returned on its own; an empty title, by contrast, is
        // accepted in the first test.
        chrome.windows = {{"1", {{"5", "A", "https://a"}, {"6", "B", ""}}}};
        EXPECT_EQ(tabFailure([&] { chrome.list(); }), TabKind::invalidReply);
    }
    {
        FakeChromeTabs chrome;  // the first occurrence of a tab id wins
        chrome.windows = {{"1", {{"5", "A", "https://a"}}},
                          {"2", {{"5", "A again", "https://a2"}, {"6", "B", "https://b"}}}};
        const auto tabs = chrome.list();
        ASSERT_EQ(tabs.size(), 2u);
        EXPECT_EQ(tabs[0].title, "A");
        EXPECT_EQ(tabs[1].tabID, "6");
    }
    {
        FakeChromeTabs chrome;  // a window list of the wrong shape
        chrome.transport.onSend = [](const AppleEvent&, const ApplicationTarget&) {
            T r = T::record();
            // A bare text stands where the list of window ids is expected.
            r.set(directObjectKeyword, T::text("17"));
            return r;
        };
        EXPECT_EQ(tabFailure([&] { chrome.list(); }), TabKind::invalidReply);
    }
}

TEST(ChromeTabControllerTest, ClosesOnlyTheTabTheUserSaw) {
    FakeChromeTabs chrome;
    chrome.windows = {{"17", {{"101", "Song", "https://youtube.com/a"}, {"102", "Other", "https://b.org"}}}};
    // These tabs are what the user saw; the steps below change the browser behind them.
    const auto tabs = chrome.list();
    ChromeTabController controller(chrome.transport);

    chrome.windows[0].tabs[0].title = "Another song";  // the tab navigated
    EXPECT_EQ(tabFailure([&] { controller.close(tabs[0], FakeChromeTabs::chromeItem(), {}); }), TabKind::changed);
    EXPECT_TRUE(chrome.closed.empty());

    // The item belongs to process 812 and the tab now claims 999. The mismatch is found without
    // asking Chrome, as the unchanged event count shows.
    ChromeTab fromAnotherChrome = tabs[1];
    fromAnotherChrome.processID = 999;
    const auto eventsBefore = chrome.transport.sent.size();
    EXPECT_EQ(tabFailure([&] { controller.close(fromAnotherChrome, FakeChromeTabs::chromeItem(), {}); }),
              TabKind::changed);
    EXPECT_EQ(chrome.transport.sent.size(), eventsBefore) << "nothing is sent";

    // Removes tab "102" once the close event has arrived, so the earlier checks pass and the close
    // itself is refused with -1728, which must surface as changed.
    chrome.beforeClose = [&] { chrome.windows[0].tabs.erase(chrome.windows[0].tabs.begin() + 1); };
    EXPECT_EQ(tabFailure([&] { controller.close(tabs[1], FakeChromeTabs::chromeItem(), {}); }), TabKind::changed)
        << "a tab Chrome no longer has";

    // The hook has to go first: the next state has one tab, so begin() + 1 would be the end
    // iterator, which must not be erased.
    chrome.beforeClose = nullptr;
    chrome.windows = {{"17", {{"101", "Song", "https://youtube.com/a"}}}};
    controller.close(chrome.list()[0], FakeChromeTabs::chromeItem(), {});
    EXPECT_EQ(chrome.closed, std::vector<std::string>{"101"});

    AutomationCancellation cancelled;
    cancelled.cancel();
    chrome.windows = {{"17", {{"101", "Song", "https://youtube.com/a"}}}};
    try {
        // The listing uses its own fresh token and succeeds; the cancelled one reaches just the
        // close. The count below stays at the one tab closed earlier.
        controller.close(chrome.list()[0], FakeChromeTabs::chromeItem(), cancelled);
        FAIL();
    } catch (const PlayerAutomationFailure& failure) {
        EXPECT_EQ(failure.error().kind, PlayerAutomationError::Kind::cancelled);
    }
    EXPECT_EQ(chrome.closed.size(), 1u);
}

TEST(ChromeTabTest, ResemblanceNeedsFourCharactersAndIgnoresCaseAndDiacritics) {
    const ChromeTab tab{1, "1", "2", "CAFÉ DEL MAR – Chill Mix - YouTube", "https://x", 1, 1};
    EXPECT_TRUE(tab.resembles("Cafe del Mar"));
    EXPECT_TRUE(tab.resembles("  chill mix \n"));
    // "Caf" does occur in the title once accents and case are ignored, but trimming leaves three
    // characters, one short of the minimum.
    EXPECT_FALSE(tab.resembles(" Caf "));
    EXPECT_FALSE(tab.resembles("Sunset"));
}

TEST(ChromeTabControllerTest, RefusesItemsThatAreNotChrome) {
    PlaybackSnapshot item = FakeChromeTabs::chromeItem();
    EXPECT_TRUE(ChromeTabController::supports(item));
    item.processIdentifier = 0;
    EXPECT_FALSE(ChromeTabController::supports(item));
    item = FakeChromeTabs::chromeItem();
    // The bundle identifier is compared with case: a lower-case "chrome" is refused.
    item.bundleIdentifier = "com.google.chrome";
    EXPECT_FALSE(ChromeTabController::supports(item));
}
