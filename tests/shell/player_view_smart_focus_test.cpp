// The Smart Focus bar in the corner's root view: shown over the previewed
// card, framed to the corner's square, gone while the corner is minimised.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "corner_views_support.h"
#include "shell/linux_app_services.h"
#include "shell/player_view.h"
#include "shell/smart_focus_feature.h"
#include "shell/smart_focus_overlay.h"
#include "smartfocus/smart_focus_coordinator.h"
#include "timers/countdown_timer_service.h"
#include "timers/countdown_timer_state.h"

namespace perchlight {
namespace {

using testing::ensureViewsApplication;

// The real countdown and Smart Focus.
class PreviewFactory final : public AppServiceFactory {
public:
    std::unique_ptr<SmartFocusFeature> makeSmartFocus() override {
        return std::make_unique<SmartFocusCoordinatorFeature>();
    }
    std::unique_ptr<CountdownFeature> makeTimer(Preferences& preferences) override {
        return std::make_unique<CountdownServiceFeature>(preferences.store());
    }
};

}  // namespace

TEST(PlayerViewSmartFocusTest, TheBarShowsOverAPreviewedCardUntilTheCornerMinimises) {
    ensureViewsApplication();
    InMemoryKeyValueStore store;
    // A two-minute countdown 90 seconds in: inside its one-minute warning.
    CountdownTimerState countdown;
    countdown.configure(CountdownTimerSettings(2, 1));
    countdown.start(Date::now().adding(-90));
    store.setRecord("countdownTimerState.v1", nlohmann::json(countdown));
    SmartFocusSettings settings;
    settings.enabled = true;
    settings.peekTimerWarning = true;
    store.setRecord("smartFocus.v1", nlohmann::json(settings));
    store.setRecord("cornerApps", nlohmann::json{{"enabled", {"media", "timer"}}, {"selected", "media"}});

    PreviewFactory factory;
    AppModelEnvironment environment;
    environment.scheduler = std::make_unique<QtDelayScheduler>();
    environment.screens = [] { return std::vector<ScreenInfo>{}; };
    AppModel model(store, factory, std::move(environment));
    PlayerView view(model, CornerCardRegistry(), MinimizedStatusProviders(), nullptr);
    // Like the corner panel, the view never takes the keyboard (a window of
    // ours that does would hold previews back).
    view.setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    view.show();
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();

    SmartFocusOverlay* bar = view.smartFocusOverlay();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(model.visibleApp(), CornerApp::timer) << "the warning is previewed";
    EXPECT_FALSE(bar->isHidden());
    EXPECT_TRUE(bar->isTicking());
    EXPECT_TRUE(bar->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(bar->accessibleName(), "Temporary Timer preview");
    EXPECT_EQ(bar->geometry(), view.rect());

    model.setCornerMinimized(true);
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(bar->isHidden());
    EXPECT_FALSE(bar->isTicking());
}

}  // namespace perchlight
