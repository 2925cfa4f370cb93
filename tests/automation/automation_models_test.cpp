/*
 * Checks two models that run browser automation away from the main thread: one requests
 * picture-in-picture, the other lists Chrome tabs and closes a chosen one. Both hand their work to
 * a manual executor, so a test can inspect the busy state first and then let runJobs execute the
 * job and deliver its result through the Qt event loop. Changing the playing item before that
 * point produces a late result, which has to be dropped. Accessibility and Apple events are
 * answered by fakes whose flags the tests flip.
 */
#include <gtest/gtest.h>

#include "automation/automation_failure.h"
#include "automation/browser_picture_in_picture_model.h"
#include "automation/chrome_picture_in_picture.h"
#include "automation/chrome_tab_close_model.h"
#include "core/player_automation_error.h"
#include "event_loop.h"
#include "fake_accessibility.h"
#include "scripted_apple_event_transport.h"

using namespace perchlight;
using namespace perchlight::testing;

namespace {

using T = AppleEventDescriptor;

// The track identifier stays the same whatever title is passed, so tests that switch to another
// title show that the title alone makes it a different item.
PlaybackSnapshot playing(const char* bundle, std::string title = "Song Title") {
    PlaybackSnapshot item;
    item.bundleIdentifier = bundle;
    item.processIdentifier = 812;
    item.title = std::move(title);
    item.trackIdentifier = "track-1";
    return item;
}

// Runs the queued job, then delivers its result on the main thread.
void runJobs(ManualExecutor& executor) {
    // The order matters: the job has to finish before there is a result for the event loop to
    // deliver.
    executor.runAll();
    QCoreApplication::processEvents();
}

struct PictureInPictureFixture : ::testing::Test {
    // Results arrive as Qt events, so an application object has to exist before a test processes
    // them.
    void SetUp() override { ensureCoreApplication(); }

    FakeAccessibility platform;
    // Not owned: the model holds the executor, and this pointer is good only while the model
    // lives. It must be declared above the model, or its own initialiser would reset it to null
    // after the model's initialiser had filled it in.
    ManualExecutor* executor = nullptr;
    // Looked up through the fixture when the job runs, so a test can swap it after the model has
    // been built.
    std::function<void()> browserRun = [] {};
    std::unique_ptr<BrowserPictureInPictureModel> model = [this] {
        auto manual = std::make_unique<ManualExecutor>();
        executor = manual.get();
        return std::make_unique<BrowserPictureInPictureModel>(
            platform, std::move(manual), [this](const PlaybackSnapshot&, const AutomationCancellation& token) {
                // Stands in for a real run that honours cancellation: a cancelled token throws
                // before the scripted browser step is reached.
                checkCancellation(token);
                browserRun();
            });
    }();
    std::vector<bool> completions;
    BrowserPictureInPictureModel::Completion record = [this](bool ok) { completions.push_back(ok); };
};

}  // namespace

TEST_F(PictureInPictureFixture, ARequestRunsOffTheMainThreadAndReportsOnce) {
    model->open(playing("com.google.Chrome"), record);
    EXPECT_TRUE(model->isBusy());
    model->open(playing("com.google.Chrome"), record);  // busy: refused silently
    EXPECT_EQ(executor->pending(), 1u);
    runJobs(*executor);
    EXPECT_FALSE(model->isBusy());
    // One entry and not two: the completion passed with the refused second request is not called.
    EXPECT_EQ(completions, std::vector<bool>{true});
    EXPECT_FALSE(model->error());
}

TEST_F(PictureInPictureFixture, RefusalsAndFailures) {
    // An unsupported browser is ignored without calling the completion, unlike missing
    // accessibility access below, which reports false.
    model->open(playing("org.mozilla.firefox"), record);  // neither browser
    EXPECT_TRUE(completions.empty());
    EXPECT_FALSE(model->isBusy());

    platform.trusted = false;
    model->open(playing("com.apple.Safari"), record);
    // The refusal is reported at once, without a job having to run first.
    EXPECT_FALSE(model->isBusy());
    EXPECT_EQ(completions, std::vector<bool>{false});
    EXPECT_EQ(model->error(),
              ChromePictureInPictureError{ChromePictureInPictureError::Kind::accessibilityRequired}.description());
    model->reset();
    EXPECT_FALSE(model->hasAccessibilityAccess()) << "reset keeps the trust reading";

    // Access is read again on the next open, so the earlier refusal does not block this request.
    platform.trusted = true;
    browserRun = [] { throw ChromePictureInPictureFailure(ChromePictureInPictureError::Kind::ambiguous); };
    model->open(playing("com.google.Chrome"), record);
    runJobs(*executor);
    EXPECT_EQ(completions.back(), false);
    EXPECT_EQ(model->error(), ChromePictureInPictureError{ChromePictureInPictureError::Kind::ambiguous}.description());
    model->update(playing("com.google.Chrome"));
    EXPECT_TRUE(model->error()) << "the same item keeps its sentence";
    model->update(playing("com.google.Chrome", "Next Song"));
    EXPECT_FALSE(model->error());
}

TEST_F(PictureInPictureFixture, ATrackChangeCancelsTheRunningRequestAndDropsItsResult) {
    model->open(playing("com.google.Chrome"), record);
    // The model stops being busy here, although the job is still queued. When it runs later, its
    // outcome reaches neither the completion nor the error.
    model->update(playing("com.google.Chrome", "Next Song"));
    EXPECT_FALSE(model->isBusy());
    runJobs(*executor);
    EXPECT_TRUE(completions.empty());
    EXPECT_FALSE(model->error());
    // A cancelled request does not block a new one.
    model->open(playing("com.google.Chrome"), record);
    model->update(std::nullopt);  // playback ended
    EXPECT_FALSE(model->isBusy());
}

TEST(BrowserPictureInPictureModelTest, WithoutAnAccessibilityServiceNothingIsOffered) {
    UnavailableAccessibility unavailable;
    BrowserPictureInPictureModel model(unavailable, std::make_unique<ManualExecutor>());
    // Same item in both halves, so the difference comes from the accessibility service alone.
    EXPECT_FALSE(model.supports(playing("com.google.Chrome")));
    FakeAccessibility available;
    BrowserPictureInPictureModel offered(available, std::make_unique<ManualExecutor>());
    EXPECT_TRUE(offered.supports(playing("com.google.Chrome")));
}

namespace {

struct TabPickerFixture : ::testing::Test {
    void SetUp() override {
        ensureCoreApplication();
        // Plays Chrome's part by looking at the shape of each event: a close, a request for IDs, a
        // listing by index, or one tab looked up by its ID.
        transport.onSend = [this](const AppleEvent& event, const ApplicationTarget&) {
            T reply = T::record();
            const T& object = *event.parameters.find(directObjectKeyword);
            if (event.eventID == fourCharCode("clos")) {
                // Thrown instead of answered, so the model meets the failure in the middle of its
                // job.
                if (closeFails) throw PlayerAutomationFailure(PlayerAutomationError::rejected(-1728));
                closed = true;
                return reply;
            }
            const T& from = *object.find(fourCharCode("from"));
            if (object.find(fourCharCode("seld"))->code() == fourCharCode("ID  ")) {
                // This single ID becomes the middle part of tab identifiers such as 812:1:2, after
                // the process and before the tab's own ID.
                reply.set(directObjectKeyword, T::list({T::text("1")}));
            } else if (from.find(fourCharCode("form"))->code() == fourCharCode("indx")) {
                std::vector<T> records;
                for (const auto& [id, title] : titles) records.push_back(tab(id, title));
                reply.set(directObjectKeyword, T::list(records));
            } else {
                // A lookup by ID returns a single record. If no listed tab has that ID, the reply
                // stays without a direct object.
                const std::string id = *from.find(fourCharCode("seld"))->stringValue();
                for (const auto& [tabID, title] : titles)
                    if (tabID == id) reply.set(directObjectKeyword, tab(tabID, title));
            }
            return reply;
        };
        model.onDismiss = [this] { ++windowClosings; };
    }

    static T tab(const std::string& id, const std::string& title) {
        T r = T::record();
        r.set(fourCharCode("ID  "), T::text(id));
        r.set(fourCharCode("pnam"), T::text(title));
        r.set(fourCharCode("URL "), T::text("https://example.org/" + id));
        return r;
    }

    ScriptedAppleEventTransport transport;
    // The model on the next line takes ownership, so nothing here deletes it. It has to be
    // declared first because the model's initialiser reads it.
    ManualExecutor* executor = new ManualExecutor;
    ChromeTabCloseModel model{transport, std::unique_ptr<Executor>(executor)};
    std::vector<std::pair<std::string, std::string>> titles;
    bool closeFails = false;
    bool closed = false;
    int windowClosings = 0;
};

std::vector<std::string> titlesOf(const std::vector<ChromeTab>& tabs) {
    std::vector<std::string> out;
    for (const auto& tab : tabs) out.push_back(tab.title);
    return out;
}

}  // namespace

TEST_F(TabPickerFixture, ResemblingTabsComeFirstAndAnOnlyOneIsSelected) {
    titles = {{"1", "Mail"}, {"2", "song title - YouTube"}, {"3", "News"}};
    model.present(playing("com.google.Chrome"));
    EXPECT_TRUE(model.isBusy());
    runJobs(*executor);
    // The match ignores case and allows extra text around the title. The remaining tabs keep the
    // order in which Chrome listed them.
    EXPECT_EQ(titlesOf(model.tabs()), (std::vector<std::string>{"song title - YouTube", "Mail", "News"}));
    // Process 812, then the scripted ID 1, then tab 2. It is selected because it is the only tab
    // that resembles the playing title.
    EXPECT_EQ(model.selectedID(), "812:1:2");

    titles = {{"1", "Song Title live"}, {"2", "Mail"}, {"3", "Song Title remix"}};
    model.refresh();
    runJobs(*executor);
    EXPECT_EQ(titlesOf(model.tabs()), (std::vector<std::string>{"Song Title live", "Song Title remix", "Mail"}));
    EXPECT_FALSE(model.selectedID()) << "two resembling tabs: nothing chosen in advance";

    model.present(playing("com.google.Chrome", "Sun"));  // three letters resemble nothing
    runJobs(*executor);
    EXPECT_FALSE(model.selectedID());
}

TEST_F(TabPickerFixture, SearchHidesTheSelectionAndDisablesClosing) {
    titles = {{"1", "Mail"}, {"2", "Song Title"}};
    model.present(playing("com.google.Chrome"));
    runJobs(*executor);
    EXPECT_TRUE(model.canClose(""));
    // The search text is passed in because closing depends on what is visible: "mail" filters out
    // the selected Song Title tab, so it must not be closed unseen.
    EXPECT_FALSE(model.canClose("mail"));
    // Outer spaces and case are ignored, and the address is searched as well as the title, which
    // is how the next line finds tab 2.
    EXPECT_EQ(filteredChromeTabs(model.tabs(), " MAIL ").size(), 1u);
    EXPECT_EQ(filteredChromeTabs(model.tabs(), "example.org/2").front().title, "Song Title");
    EXPECT_TRUE(filteredChromeTabs(model.tabs(), "nothing").empty());
}

TEST_F(TabPickerFixture, ClosingSucceedsOrKeepsTheListWithTheSentence) {
    titles = {{"2", "Song Title"}};
    model.present(playing("com.google.Chrome"));
    runJobs(*executor);
    closeFails = true;
    model.closeSelectedTab();
    EXPECT_TRUE(model.isClosing());
    runJobs(*executor);
    // The player's rejection is shown as a changed tab. The list stays open, but the selection is
    // dropped, so the user has to choose again before another close.
    EXPECT_EQ(model.error(), ChromeTabError{ChromeTabError::Kind::changed}.description());
    EXPECT_FALSE(model.selectedID());
    EXPECT_EQ(model.tabs().size(), 1u);
    EXPECT_TRUE(model.isPresented());

    closeFails = false;
    // Needed because the failed close cleared the selection.
    model.select(model.tabs().front().id());
    model.closeSelectedTab();
    runJobs(*executor);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(model.isPresented());
    EXPECT_EQ(windowClosings, 1);
}

TEST_F(TabPickerFixture, ADifferentItemOrDismissalDropsTheRunningListing) {
    titles = {{"2", "Song Title"}};
    model.present(playing("com.google.Chrome"));
    model.update(playing("com.google.Chrome", "Next Song"));
    // The picker closes as soon as the item changes, while the listing job is still queued.
    EXPECT_FALSE(model.isPresented());
    EXPECT_EQ(windowClosings, 1);
    runJobs(*executor);
    EXPECT_TRUE(model.tabs().empty()) << "the late result changes nothing";

    PlaybackSnapshot untitled = playing("com.google.Chrome");
    // Without a title the picker falls back to a fixed heading.
    untitled.title.reset();
    model.present(untitled);
    EXPECT_EQ(model.mediaTitle(), "Now Playing");
}

TEST(ChromeTabCloseModelTest, TheSystemTransportOffersNothing) {
    SystemAppleEventTransport system;
    ChromeTabCloseModel model(system, std::make_unique<ManualExecutor>());
    EXPECT_FALSE(model.supports(playing("com.google.Chrome")));
    // A cancelled run gives no sentence, so it is not shown as an error.
    EXPECT_EQ(automationFailureSentence(std::make_exception_ptr(
                  PlayerAutomationFailure(PlayerAutomationError::of(PlayerAutomationError::Kind::cancelled)))),
              std::nullopt);
}
