/*
 * Drives the tab picker window and its model against scripted Apple event replies, with no real
 * browser behind them. The fixture answers the listing's requests from a table of titles. A test
 * presents an item to the model, shows the window, runs the queued work by hand and lets Qt
 * process its events before it reads the list. Until that work has run the window still shows its
 * reading state, which the first test checks.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include "automation/chrome_tab_close_model.h"
#include "automation/chrome_tab_window.h"
#include "scripted_apple_event_transport.h"

using namespace perchlight;
using namespace perchlight::testing;

namespace {

using T = AppleEventDescriptor;

// The window needs a widgets application; created before any test of this
// binary, so the model tests share it.
class WidgetsApplication final : public ::testing::Environment {
public:
    void SetUp() override {
        // Qt allows a single application object per process, so an existing one is kept.
        if (QCoreApplication::instance()) return;
        // QApplication holds argc by reference and needs argv for its whole life, hence the
        // statics.
        static int argc = 1;
        static char name[] = "test_automation";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
};
[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new WidgetsApplication);

struct PickerFixture : ::testing::Test {
    void SetUp() override {
        transport.onSend = [this](const AppleEvent& event, const ApplicationTarget&) {
            T reply = T::record();
            const T& object = *event.parameters.find(directObjectKeyword);
            // A request for ids gets the single window "1"; any other request gets the whole title
            // table as tab records.
            if (object.find(fourCharCode("seld"))->code() == fourCharCode("ID  ")) {
                reply.set(directObjectKeyword, T::list({T::text("1")}));
                return reply;
            }
            std::vector<T> records;
            for (const auto& [id, title] : titles) {
                T r = T::record();
                r.set(fourCharCode("ID  "), T::text(id));
                r.set(fourCharCode("pnam"), T::text(title));
                r.set(fourCharCode("URL "), T::text("https://example.org/" + id));
                records.push_back(r);
            }
            reply.set(directObjectKeyword, T::list(records));
            return reply;
        };
    }

    void present(const char* title) {
        PlaybackSnapshot item;
        item.bundleIdentifier = "com.google.Chrome";
        item.processIdentifier = 812;
        item.title = title;
        model.present(item);
        window.present();
        executor->runAll();
        QCoreApplication::processEvents();
    }

    ScriptedAppleEventTransport transport;
    // The model owns the executor through the unique_ptr, and this raw pointer stays for running
    // its queue. Keep the member order: the executor must exist before the model is built from it,
    // and the window must be destroyed before the model it refers to.
    ManualExecutor* executor = new ManualExecutor;
    ChromeTabCloseModel model{transport, std::unique_ptr<Executor>(executor)};
    ChromeTabWindow window{model};
    std::vector<std::pair<std::string, std::string>> titles{
        {"1", "Mail"}, {"2", "<b>Song Title</b> - YouTube"}, {"3", "News"}};
};

}  // namespace

TEST_F(PickerFixture, ListsFiltersAndKeepsCloseTabToAVisibleSelection) {
    PlaybackSnapshot item;
    item.bundleIdentifier = "com.google.Chrome";
    item.processIdentifier = 812;
    item.title = "Song Title";
    model.present(item);
    window.present();
    EXPECT_EQ(window.statusText(), "Reading Chrome tabs\u2026");
    executor->runAll();
    QCoreApplication::processEvents();

    // The tab resembling the item moves ahead of "Mail", though the reply lists it second, and its
    // markup stays literal text. It is also preselected, so closing is enabled without a click.
    EXPECT_EQ(window.listedTitles(), (QStringList{"<b>Song Title</b> - YouTube", "Mail", "News"}));
    EXPECT_TRUE(window.closeTabEnabled());
    window.setSearch("mail");
    EXPECT_EQ(window.listedTitles(), QStringList{"Mail"});
    EXPECT_FALSE(window.closeTabEnabled()) << "the selected tab is hidden by the search";
    window.setSearch("nothing here");
    EXPECT_EQ(window.statusText(), "No tabs found.");
    window.setSearch("");
    EXPECT_EQ(window.listedTitles().size(), 3);
    // The hidden selection survived both searches, so clearing the search enables closing again.
    EXPECT_TRUE(window.closeTabEnabled());
}

TEST_F(PickerFixture, EscapeCancelsReturnDoesNothingAndEachShowStartsWithAnEmptySearch) {
    present("Song Title");
    window.setSearch("news");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &enter);
    EXPECT_TRUE(model.isPresented());

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &escape);
    EXPECT_FALSE(model.isPresented());
    EXPECT_FALSE(window.isVisible());

    // The same window is shown a second time; "news" from the first showing must be gone.
    present("Song Title");
    EXPECT_EQ(window.search(), "");
    EXPECT_TRUE(window.isVisible());
    window.close();
    EXPECT_FALSE(model.isPresented()) << "closing the window dismisses the model";
}

TEST_F(PickerFixture, AFailedListingSaysSo) {
    // Replaces the fixture's handler before anything is sent, so the first request already fails.
    transport.onSend = [](const AppleEvent&, const ApplicationTarget&) -> T {
        throw PlayerAutomationFailure(PlayerAutomationError::of(PlayerAutomationError::Kind::notRunning));
    };
    present("Song Title");
    EXPECT_EQ(window.statusText(), "Unable to read tabs.");
    EXPECT_TRUE(window.listedTitles().isEmpty());
}
