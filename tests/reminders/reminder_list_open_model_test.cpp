/*
 * Checks how an attempt to open a reminder list is started, reported and cancelled, and which
 * sentence each outcome gives the user. An attempt is queued on an executor that the test runs by
 * hand, and its result comes back to the model through Qt's event loop. Busy and error states
 * therefore settle after both steps: run the queue, then process events. The fake opener is shared
 * between test and model, so a test can change its answer between attempts.
 */
#include "reminders/reminder_list_open_model.h"

#include <gtest/gtest.h>

#include "event_loop.h"
#include "reminders_test_support.h"

using namespace perchlight;
using namespace reminders_test;

namespace {

// Hands back whatever answer holds when the queued work runs, not when the model was asked to
// open. opens counts the attempts that got as far as the opener.
class FakeOpener final : public ReminderListOpener {
public:
    bool installed = true;
    ReminderListOpenResult answer;
    int opens = 0;
    bool sawCancelled = false;

    bool isInstalled() const override { return installed; }
    ReminderListOpenResult open(const ReminderList&, const std::vector<ReminderList>&,
                                const AutomationCancellation& cancellation) override {
        ++opens;
        sawCancelled = cancellation.isCancelled();
        return answer;
    }
};

struct Fixture {
    std::shared_ptr<FakeOpener> opener = std::make_shared<FakeOpener>();
    // Borrowed pointer: the model owns the executor, so this is valid just as long as model lives.
    ManualExecutor* executor = nullptr;
    std::unique_ptr<ReminderListOpenModel> model;

    Fixture() {
        ensureCoreApplication();
        auto owned = std::make_unique<ManualExecutor>();
        // Taken before the move below, because afterwards owned is empty and the test would have
        // no way to drive the queue.
        executor = owned.get();
        model = std::make_unique<ReminderListOpenModel>(opener, std::move(owned));
    }
    // Completes an attempt in its two stages. Without processEvents the work would have run, but
    // the model would not yet have its result.
    void finish() {
        executor->runAll();
        QCoreApplication::processEvents();
    }
};

}  // namespace

// A missing sentence means there is nothing to tell the user, which holds for success (monostate)
// and for a cancelled attempt alike. notRunning and rejected share the sentence of the plain
// failure, while a string result is passed on word for word.
TEST(ReminderListOpenModel, SentenceTable) {
    using Kind = PlayerAutomationError::Kind;
    struct Case {
        ReminderListOpenResult result;
        std::optional<std::string> sentence;
    };
    const Case cases[] = {
        {std::monostate{}, std::nullopt},
        {ReminderListOpenError::unavailable,
         "This list couldn\u2019t be found in your calendar folder. Refresh your lists and try again."},
        {ReminderListOpenError::ambiguous,
         "Several lists have this name. Give this list a unique name in Reminders, then try again."},
        {ReminderListOpenError::changed, "This list changed while opening. Refresh your lists and try again."},
        {ReminderListOpenError::failed, "The app that opens lists couldn\u2019t open this list. Try again."},
        {PlayerAutomationError::of(Kind::timedOut), "The app that opens lists took too long to respond. Try again."},
        {PlayerAutomationError::of(Kind::notRunning),
         "The app that opens lists couldn\u2019t open this list. Try again."},
        {PlayerAutomationError::rejected(-1728), "The app that opens lists couldn\u2019t open this list. Try again."},
        {PlayerAutomationError::of(Kind::permissionDenied),
         "Allow Reminders under Perchlight in System Settings \u2192 Privacy & Security \u2192 Automation, then try "
         "again."},
        {PlayerAutomationError::of(Kind::cancelled), std::nullopt},
        {std::string("No such file or directory"), "No such file or directory"},
    };
    for (const Case& c : cases) EXPECT_EQ(reminderListOpenMessage(c.result), c.sentence);
}

TEST(ReminderListOpenModel, OneAttemptAtATime) {
    Fixture f;
    f.opener->answer = ReminderListOpenError::changed;
    // Nothing has run yet at this point, so the model is busy from the moment the work is queued.
    f.model->open(list("a", "A"), {list("a", "A")});
    EXPECT_TRUE(f.model->isBusy());
    f.model->open(list("b", "B"), {});
    EXPECT_EQ(f.executor->pending(), 1u) << "a second attempt while busy changes nothing";
    f.finish();
    EXPECT_FALSE(f.model->isBusy());
    EXPECT_EQ(f.model->error(), "This list changed while opening. Refresh your lists and try again.");

    f.opener->answer = std::monostate{};
    f.model->open(list("a", "A"), {});
    // Read before finish(), so it is the start of the attempt that clears the old sentence and not
    // its successful end.
    EXPECT_EQ(f.model->error(), std::nullopt) << "cleared when an attempt starts";
    f.finish();
    EXPECT_EQ(f.model->error(), std::nullopt);
    EXPECT_FALSE(f.model->isBusy());
}

// The installed check happens inside open() itself, before any work is queued, so the error can be
// read without running the executor or processing events.
TEST(ReminderListOpenModel, NotInstalled) {
    Fixture f;
    f.opener->installed = false;
    f.model->open(list("a", "A"), {});
    EXPECT_FALSE(f.model->isBusy());
    EXPECT_EQ(f.model->error(), "The app set to open lists isn\u2019t installed.");
    EXPECT_EQ(f.executor->pending(), 0u);
}

TEST(ReminderListOpenModel, CancelDropsTheAttempt) {
    Fixture f;
    f.opener->answer = ReminderListOpenError::failed;
    f.model->open(list("a", "A"), {});
    // Cancelling frees the model at once but leaves the queued job in place. After the next open()
    // the queue holds two jobs, the cancelled one first.
    f.model->cancel();
    EXPECT_FALSE(f.model->isBusy());
    EXPECT_EQ(f.model->error(), std::nullopt);

    f.model->open(list("b", "B"), {});  // may start again at once
    EXPECT_TRUE(f.model->isBusy());
    f.executor->runNext();  // the cancelled attempt stops before opening anything
    EXPECT_EQ(f.opener->opens, 0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.model->isBusy()) << "its late answer does not end the new attempt";
    // Runs the second job, so the single open and the error sentence both belong to list b.
    f.finish();
    EXPECT_EQ(f.opener->opens, 1);
    EXPECT_FALSE(f.model->isBusy());
    EXPECT_EQ(f.model->error(), "The app that opens lists couldn\u2019t open this list. Try again.");
}
