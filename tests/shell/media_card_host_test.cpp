/*
 * Runs a real model and card host against a fake media service, and checks which card is shown and
 * how one replaces another. A test pushes a snapshot through the fake, whose signals travel
 * through the model to the host, and then inspects the current and leaving cards. Commands go the
 * other way, from the card's actions through the model into the fake's recorded lists. Transition
 * tests use a manual clock, so positions and opacities can be read at chosen moments.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsEffect>
#include <QMenu>
#include <QPointer>

#include <vector>

#include "media/empty_media_card.h"
#include "media/media_progress_view.h"
#include "platform/key_value_store.h"
#include "platform/login_item.h"
#include "shell/app_model.h"
#include "shell/media_card_host.h"
#include "shell/card_transition.h"
#include "manual_animation_clock.h"

using namespace perchlight;

namespace {

// Widgets need a QApplication, and only one may exist, so an existing instance is reused. The
// object is never deleted and lives until the process ends. The arguments are static because
// QApplication keeps referring to argc and argv after its constructor returns.
void ensureApplication() {
    if (QCoreApplication::instance() != nullptr) return;
    static int argc = 1;
    static char name[] = "test_shell";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

// A media service that records what the model asks of it.
class RecordingMedia final : public MediaFeature {
public:
    std::optional<PlaybackSnapshot> shown;
    PlayerCollection collection;
    bool pending = false;
    std::vector<MediaCommand> sent;
    std::vector<double> seeks;
    std::vector<int> browses;
    int direction = 0;

    const std::optional<PlaybackSnapshot>& snapshot() const override { return shown; }
    const PlayerCollection& players() const override { return collection; }
    bool commandPending() const override { return pending; }
    void start() override {}
    void stop() override {}
    void tearDown() override {}
    void resetAttempts() override {}
    void cancelNativeOperation() override {}
    void send(MediaCommand command) override { sent.push_back(command); }
    // Returns true but never runs the completion, so from the model's side a seek stays in
    // progress for the rest of the test.
    bool seekTo(double position, const PlaybackSnapshot&, Completion) override {
        seeks.push_back(position);
        return true;
    }
    bool seekBy(double, Completion) override { return false; }
    void browsePlayers(int step) override { browses.push_back(step); }
    int browseDirection() const override { return direction; }

    // Snapshot, player list and selection are all updated before either signal goes out, so a slot
    // reading the service sees them agree. Passing nullopt leaves an empty list and no selection,
    // which stands for nothing playing.
    void show(std::optional<PlaybackSnapshot> snapshot) {
        shown = std::move(snapshot);
        collection.players.clear();
        if (shown) collection.players.push_back(*shown);
        collection.selectedID = shown ? shown->playerID() : std::nullopt;
        emit snapshotChanged();
        emit changed();
    }
};

class RecordingFactory final : public AppServiceFactory {
public:
    // Borrowed pointer to the service handed out by makeMedia, whose caller owns it. It is null
    // until makeMedia has run and must not be used after that owner is gone.
    RecordingMedia* media = nullptr;
    std::unique_ptr<MediaFeature> makeMedia() override {
        auto made = std::make_unique<RecordingMedia>();
        media = made.get();
        return made;
    }
};

// A paused track, 50 seconds into 200, that can be controlled and sought. Calls with different
// process ids differ in nothing else, so the id alone makes the host see another player.
PlaybackSnapshot song(std::int64_t pid = 4242) {
    PlaybackSnapshot s;
    s.title = "Harbour Lights";
    s.artist = "The Quiet Hours";
    s.bundleIdentifier = "org.example.player";
    s.sourceName = "Example Player";
    s.processIdentifier = pid;
    s.playing = false;
    s.durationMicros = 200e6;
    s.elapsedTimeMicros = 50e6;
    s.trackIdentifier = "t1";
    s.canControl = true;
    s.supportsSeeking = true;
    return s;
}

class MediaCardHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensureApplication();
        AppModelEnvironment environment;
        environment.scheduler = std::make_unique<QtDelayScheduler>();
        environment.screens = [] { return std::vector<ScreenInfo>{}; };
        model = std::make_unique<AppModel>(store, factory, std::move(environment));
        model->setApp(CornerApp::media, true);
        model->selectApp(CornerApp::media, false);
        host = std::make_unique<MediaCardHost>(
            *model, [] { return true; }, [](QMenu& menu) { menu.addAction(QStringLiteral("Settings\u2026")); });
    }

    // Declaration order matters: members are destroyed in reverse, so the host goes before the
    // model it refers to, and the model before the store and factory it was built with.
    InMemoryKeyValueStore store;
    RecordingFactory factory;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<MediaCardHost> host;
};

}  // namespace

TEST_F(MediaCardHostTest, ShowsTheEmptyCardUntilSomethingPlays) {
    ASSERT_EQ(model->visibleApp(), CornerApp::media);
    ASSERT_NE(host->emptyCard(), nullptr);
    EXPECT_EQ(host->playerCard(), nullptr);
    QMenu menu;
    // The single action is the one added by the menu callback given to the host in SetUp.
    host->emptyCard()->fillMenu(menu);
    EXPECT_EQ(menu.actions().size(), 1);

    factory.media->show(song());
    ASSERT_NE(host->playerCard(), nullptr);
    EXPECT_EQ(host->emptyCard(), nullptr);
    const PlayerCardValues& values = host->playerCard()->values();
    EXPECT_EQ(values.source, "Example Player");
    EXPECT_EQ(values.playerCount, 1);
    EXPECT_TRUE(values.dark);
    EXPECT_EQ(values.corner, model->effectiveCorner());

    factory.media->show(std::nullopt);
    EXPECT_NE(host->emptyCard(), nullptr);
    // The player's card may still be fading out here, but playerCard() reports just the current
    // card; one on its way out is found through leavingCard().
    EXPECT_EQ(host->playerCard(), nullptr);
}

TEST_F(MediaCardHostTest, FollowsFeedbackAndBusyState) {
    factory.media->show(song());
    model->showFeedback(QStringLiteral("Seeking\u2026"));
    EXPECT_EQ(host->playerCard()->values().feedback, QStringLiteral("Seeking\u2026"));
    factory.media->pending = true;
    // The flag was set directly on the fake, so the signal has to be raised by hand before the
    // host can pick it up.
    emit factory.media->changed();
    EXPECT_TRUE(host->playerCard()->values().commandsBusy);
}

TEST_F(MediaCardHostTest, ActionsRunTheModelsOperations) {
    factory.media->show(song());
    const PlayerCardActions actions = playerCardActions(*model);
    actions.onControl(MediaCommand::next);
    EXPECT_EQ(factory.media->sent, std::vector<MediaCommand>{MediaCommand::next});

    actions.onSeek(120, song());
    EXPECT_EQ(factory.media->seeks, std::vector<double>{120});
    // The fake never completes the seek, so the progress message is still showing.
    EXPECT_EQ(model->gestureFeedback(), QStringLiteral("Seeking\u2026"));

    // With one player in the collection there is nothing to browse to, so the model answers with a
    // message and the service is not asked.
    actions.onBrowse(1);
    EXPECT_EQ(model->gestureFeedback(), QStringLiteral("Only one player"));
    EXPECT_TRUE(factory.media->browses.empty());

    actions.onScrubbing(true);
    EXPECT_TRUE(model->isMediaScrubbing());
    actions.onScrubbing(false);
    EXPECT_FALSE(model->isMediaScrubbing());
}

TEST_F(MediaCardHostTest, AnotherPlayerGetsAFreshCard) {
    factory.media->show(song(100));
    const PlayerCard* first = host->playerCard();
    PlaybackSnapshot later = song(100);
    later.elapsedTimeMicros = 60e6;
    factory.media->show(later);
    EXPECT_EQ(host->playerCard(), first);  // same player: updated in place
    factory.media->show(song(200));
    QCoreApplication::processEvents();
    EXPECT_NE(host->playerCard(), nullptr);
    EXPECT_EQ(host->playerCard()->values().snapshot.processIdentifier, 200);
}

// Each case settles one player, swaps in another and looks at the change at its start, a third of
// the way through and after its end. The process id rises with every show, so the cases use 100
// and 101, then 102 and 103, and so on, and no show can be taken for an update of the same player.
TEST_F(MediaCardHostTest, AnotherPlayerComesInFromTheBrowsedSideWhileTheOldOneLeaves) {
    struct Case {
        const char* name;
        bool reduceMotion;
        int direction;
        int offset;  // where the new player starts
        int milliseconds;  // how long the change takes
    };
    const Case cases[] = {
        {"browsed forwards", false, 1, 56, springMilliseconds},
        {"browsed backwards", false, -1, -56, springMilliseconds},
        {"not a browse", false, 0, 0, springMilliseconds},
        {"reduce motion", true, 1, 0, 150},
    };
    perchlight::testing::ManualAnimationClock clock;
    std::int64_t pid = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host->setReduceMotion(c.reduceMotion);
        factory.media->show(song(pid++));
        clock.advance(1000);  // the first player (or the last case's) settles
        ASSERT_EQ(host->leavingCard(), nullptr);
        // A QPointer turns null when its widget is destroyed, which lets the end of the case prove
        // that the old card was deleted and not just hidden.
        QPointer<QWidget> old = host->playerCard();

        factory.media->direction = c.direction;
        factory.media->show(song(pid++));
        PlayerCard* next = host->playerCard();
        ASSERT_NE(next, old.data());
        ASSERT_EQ(host->leavingCard(), old.data());
        EXPECT_EQ(next->pos(), QPoint(c.offset, 0));
        EXPECT_EQ(MediaCardHost::cardOpacity(next), 0);
        EXPECT_EQ(MediaCardHost::cardOpacity(old), 1);
        // The old card is still on screen while it leaves, so it must let mouse events through
        // instead of taking clicks.
        EXPECT_TRUE(old->testAttribute(Qt::WA_TransparentForMouseEvents));

        clock.advance(c.milliseconds / 3);
        const double shown = MediaCardHost::cardOpacity(next);
        EXPECT_GT(shown, 0.2);
        EXPECT_LT(shown, 1);
        // The opacities are complementary: if the new card has reached 0.4, the old one is at 0.6.
        EXPECT_NEAR(shown + MediaCardHost::cardOpacity(old), 1, 1e-9);
        // The two move together, in opposite directions.
        EXPECT_EQ(c.offset == 0, next->x() == 0);
        // With an offset of 56 the new card comes from the right and the old one moves to a
        // negative x. For -56 and 0 the old card's x must not be negative.
        EXPECT_EQ(c.offset > 0, old->x() < 0);
        EXPECT_LE(std::abs(next->x()), std::abs(c.offset));

        // Together with the first third this goes past the end: for reduced motion, 50 and then
        // 150 milliseconds make 200 of the 150 needed.
        clock.advance(c.milliseconds);
        EXPECT_TRUE(old.isNull());
        EXPECT_EQ(host->leavingCard(), nullptr);
        EXPECT_EQ(next->pos(), QPoint(0, 0));
        // The opacity effect is needed only during the change, so a settled card must no longer
        // carry one.
        EXPECT_EQ(next->graphicsEffect(), nullptr);
    }
}

TEST_F(MediaCardHostTest, TheEmptyCardAndAPlayerFadeIntoEachOther) {
    perchlight::testing::ManualAnimationClock clock;
    QPointer<QWidget> empty = host->emptyCard();
    // A browse direction is set on purpose, to show that it does not move the empty card.
    factory.media->direction = 1;
    factory.media->show(song());
    ASSERT_EQ(host->leavingCard(), empty.data());
    EXPECT_EQ(empty->pos(), QPoint(0, 0));  // only players move
    clock.advance(1000);
    EXPECT_TRUE(empty.isNull());

    QPointer<QWidget> player = host->playerCard();
    factory.media->show(std::nullopt);
    ASSERT_EQ(host->leavingCard(), player.data());
    EXPECT_EQ(MediaCardHost::cardOpacity(host->emptyCard()), 0);
    // A change during the fade drops the card still leaving at once.
    factory.media->show(song(7));
    // The clock has not advanced since the last show, so the player's card was removed by the new
    // change itself. The empty card, which had just begun to appear, is now the one leaving.
    EXPECT_TRUE(player.isNull());
    EXPECT_NE(host->leavingCard(), nullptr);
    clock.advance(1000);
    EXPECT_EQ(host->leavingCard(), nullptr);
    EXPECT_EQ(host->emptyCard(), nullptr);
    EXPECT_EQ(MediaCardHost::cardOpacity(host->playerCard()), 1);
}
