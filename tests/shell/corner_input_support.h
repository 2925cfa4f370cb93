#pragma once

// A root model with recording stand-ins for the services the corner's input
// reaches (media, Smart Focus, a card with its own scroll target), and a
// shown corner panel for the hosting view and the scroll router.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QWidget>

#include "input/card_scroll_target.h"
#include "platform/key_value_store.h"
#include "shell/app_model.h"

namespace perchlight::testing {

inline void ensureInputApplication() {
    if (QCoreApplication::instance() != nullptr) return;
    static int argc = 1;
    static char name[] = "test_shell";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

// Everything the corner's input asked of the services, in order.
struct InputCalls {
    std::vector<std::string> calls;
    int keeps = 0;  // Smart Focus told the user took over
    void add(std::string call) { calls.push_back(std::move(call)); }
};

class RecordingMedia final : public MediaFeature {
public:
    explicit RecordingMedia(InputCalls& calls) : calls_(calls) {}
    std::optional<PlaybackSnapshot> current;
    PlayerCollection collection;

    const std::optional<PlaybackSnapshot>& snapshot() const override { return current; }
    const PlayerCollection& players() const override { return collection; }
    bool commandPending() const override { return false; }
    void start() override {}
    void stop() override {}
    void tearDown() override {}
    void resetAttempts() override {}
    void cancelNativeOperation() override {}
    void send(MediaCommand) override {}
    bool seekTo(double, const PlaybackSnapshot&, Completion) override { return true; }
    bool seekBy(double offset, Completion) override {
        calls_.add("seek " + std::to_string(static_cast<int>(offset)));
        return true;
    }
    void browsePlayers(int step) override { calls_.add("player " + std::to_string(step)); }

private:
    InputCalls& calls_;
};

class RecordingSmartFocus final : public SmartFocusFeature {
public:
    explicit RecordingSmartFocus(InputCalls& calls) : calls_(calls) {}
    std::optional<CornerApp> presentedApp() const override { return std::nullopt; }
    void start(AppModel&) override {}
    void userSelected(CornerApp) override {}
    void keepPresentedApp() override { ++calls_.keeps; }
    void reconcile() override {}
    void refreshScheduledEvents() override {}
    void suspend() override {}
    void resume() override {}

private:
    InputCalls& calls_;
};

// A list card's service whose adapter takes the card's scrolls: records
// what reaches it, and locks gestures to the shown list.
class ScrollableReminders final : public RemindersFeature, public CardScrollTarget {
public:
    explicit ScrollableReminders(InputCalls& calls) : calls_(calls) {}
    std::string selectedList = "home";

    void setEnabled(bool) override {}
    void refresh() override {}
    void cancelPendingCompletion() override {}

    std::optional<std::string> gestureItemKey() const override { return selectedList; }
    void trackpadScroll(double deltaX, double deltaY, ScrollPhase, bool, bool, bool) override {
        calls_.add("reminders gesture " + std::to_string(static_cast<int>(deltaX)) + "," +
                   std::to_string(static_cast<int>(deltaY)));
    }
    void resetTrackpadGesture() override { ++resets; }
    bool scrollsContinuously() const override { return true; }
    void wheel(const CornerWheelAction& action) override {
        if (action.kind == CornerWheelAction::Kind::scroll)
            calls_.add("reminders scroll " + std::to_string(static_cast<int>(action.distance)));
        else calls_.add("reminders step " + std::to_string(action.step));
    }
    int resets = 0;

private:
    InputCalls& calls_;
};

class InputServiceFactory final : public AppServiceFactory {
public:
    explicit InputServiceFactory(InputCalls& calls) : calls_(calls) {}
    RecordingMedia* media = nullptr;
    ScrollableReminders* reminders = nullptr;

    std::unique_ptr<MediaFeature> makeMedia() override {
        auto made = std::make_unique<RecordingMedia>(calls_);
        media = made.get();
        return made;
    }
    std::unique_ptr<SmartFocusFeature> makeSmartFocus() override {
        return std::make_unique<RecordingSmartFocus>(calls_);
    }
    std::unique_ptr<RemindersFeature> makeReminders(Preferences&,
                                                    std::function<void(std::optional<std::string>)>) override {
        auto made = std::make_unique<ScrollableReminders>(calls_);
        reminders = made.get();
        return made;
    }

private:
    InputCalls& calls_;
};

// A model with the given cards enabled and selected, and a shown panel the
// size of the straight corner's window (256 points) in the right corner.
struct CornerInputFixture {
    InputCalls calls;
    InMemoryKeyValueStore store;
    InputServiceFactory factory{calls};
    std::unique_ptr<AppModel> model;
    std::unique_ptr<QWidget> panel;

    explicit CornerInputFixture(std::set<CornerApp> enabled = {CornerApp::media, CornerApp::pomodoro,
                                                               CornerApp::reminders, CornerApp::timer},
                                CornerApp selected = CornerApp::media) {
        ensureInputApplication();
        AppModelEnvironment environment;
        environment.scheduler = std::make_unique<QtDelayScheduler>();
        environment.screens = [] { return std::vector<ScreenInfo>{}; };
        model = std::make_unique<AppModel>(store, factory, std::move(environment));
        model->preferences().setApps(CornerApps(std::move(enabled), selected));
        model->preferences().setCorner(PlayerCorner::right);
        panel = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint);
        panel->resize(256, 256);
    }

    void show() {
        panel->show();
        QApplication::processEvents();
    }

    std::optional<CornerApp> selected() const { return model->preferences().apps().selected; }
};

// A point of the panel on the right-corner figure, near its right angle.
inline constexpr double insideX = 16 + 200;
inline constexpr double insideY = 16 + 200;

}  // namespace perchlight::testing
