#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>

#include <vector>

#include "media/empty_media_card.h"
#include "media/media_progress_view.h"
#include "platform/key_value_store.h"
#include "platform/login_item.h"
#include "shell/app_model.h"
#include "shell/media_card_host.h"

using namespace perchlight;

namespace {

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

    const std::optional<PlaybackSnapshot>& snapshot() const override { return shown; }
    const PlayerCollection& players() const override { return collection; }
    bool commandPending() const override { return pending; }
    void start() override {}
    void stop() override {}
    void tearDown() override {}
    void resetAttempts() override {}
    void cancelNativeOperation() override {}
    void send(MediaCommand command) override { sent.push_back(command); }
    bool seekTo(double position, const PlaybackSnapshot&, Completion) override {
        seeks.push_back(position);
        return true;
    }
    bool seekBy(double, Completion) override { return false; }
    void browsePlayers(int step) override { browses.push_back(step); }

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
    RecordingMedia* media = nullptr;
    std::unique_ptr<MediaFeature> makeMedia() override {
        auto made = std::make_unique<RecordingMedia>();
        media = made.get();
        return made;
    }
};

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
    EXPECT_EQ(host->playerCard(), nullptr);
}

TEST_F(MediaCardHostTest, FollowsFeedbackAndBusyState) {
    factory.media->show(song());
    model->showFeedback(QStringLiteral("Seeking\u2026"));
    EXPECT_EQ(host->playerCard()->values().feedback, QStringLiteral("Seeking\u2026"));
    factory.media->pending = true;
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
    EXPECT_EQ(model->gestureFeedback(), QStringLiteral("Seeking\u2026"));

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
