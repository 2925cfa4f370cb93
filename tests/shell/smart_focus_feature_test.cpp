/*
 * Runs the real Smart Focus coordinator and countdown inside an AppModel and checks that session,
 * clock and settings changes reach them. The fixture stores a running countdown and enabled Smart
 * Focus settings before it builds the model, which reads them as it starts. Wall time and uptime
 * are plain fields of the factory, so a test moves them by hand, emits the matching signal and
 * calls deliverQueued() before looking at the coordinator.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "model_fakes.h"
#include "platform/clock_events.h"
#include "platform/login_session.h"
#include "settings/settings_kit.h"
#include "settingswindow/apps_settings_view.h"
#include "settingswindow/smart_focus_settings_section.h"
#include "shell/linux_app_services.h"
#include "shell/smart_focus_feature.h"
#include "smartfocus/smart_focus_coordinator.h"
#include "temporary_folder.h"

namespace perchlight::testing {
namespace {

// Smart Focus, the real one on test clocks, and the real countdown; every
// other card's service is absent.
class SmartFocusOnly final : public AppServiceFactory {
public:
    double uptime = 1000;
    Date wall = Date::now();

    std::unique_ptr<SmartFocusFeature> makeSmartFocus() override {
        // Both clocks are read through the factory on each call, so a test can move time after the
        // model is built. The factory must therefore outlive the feature.
        return std::make_unique<SmartFocusCoordinatorFeature>([this] { return uptime; }, [this] { return wall; });
    }
    std::unique_ptr<CountdownFeature> makeTimer(Preferences& preferences) override {
        return std::make_unique<CountdownServiceFeature>(preferences.store());
    }
};

// The model is the last member and so is destroyed first, while the store, the factory and the
// zone folder it works with still exist.
struct FeatureFixture {
    InMemoryKeyValueStore store;
    SmartFocusOnly factory;
    TemporaryFolder zoneFolder;
    LoginSession* session = nullptr;
    std::unique_ptr<AppModel> model;
    // A ten-minute countdown with a five-minute warning, due in nine minutes.
    Date deadline = Date::now().adding(540);

    FeatureFixture() {
        ensureApplication();
        store.setRecord("cornerApps", nlohmann::json{{"enabled", {"media", "timer"}}, {"selected", "media"}});
        store.setRecord("countdownTimerState.v1", nlohmann::json{{"settings", {{"minutes", 10}, {"warningMinutes", 5}}},
                                                                 {"runState", "running"},
                                                                 {"deadline", deadline.sinceReference},
                                                                 {"savedRemaining", 600}});
        SmartFocusSettings settings;
        settings.enabled = true;
        settings.peekTimerWarning = true;
        store.setRecord("smartFocus.v1", nlohmann::json(settings));
        AppModelEnvironment environment;
        environment.scheduler = std::make_unique<ClockScheduler>();
        environment.screens = [] { return std::vector<ScreenInfo>{}; };
        auto login = std::make_unique<LoginSession>();
        // The plain pointer is taken before ownership moves into the environment, so tests can
        // emit session signals on an object the model owns.
        session = login.get();
        environment.loginSession = std::move(login);
        ClockEvents::Options clock;
        // The clock events share the factory's wall time, so one assignment moves both them and
        // the coordinator.
        clock.now = [this] { return factory.wall; };
        clock.calendar = DayCalendar::inZone("Europe/Berlin");
        clock.zoneFolder = QString::fromStdString(zoneFolder.path());
        clock.refreshZone = [] { return true; };
        // Watching for real clock changes is off; the tests emit clockSet() themselves.
        clock.watchClockSet = false;
        environment.clockEvents = std::make_unique<ClockEvents>(std::move(clock));
        model = std::make_unique<AppModel>(store, factory, std::move(environment));
        deliverQueued();
    }
    SmartFocusCoordinator& coordinator() {
        // Casting to a reference throws std::bad_cast if the model holds another kind of feature,
        // instead of yielding a null pointer.
        return *dynamic_cast<SmartFocusCoordinatorFeature&>(*model->smartFocus()).coordinator();
    }
};

}  // namespace

TEST(SmartFocusFeatureWiring, SleepsWhileAnotherLoginSessionHoldsTheSeat) {
    FeatureFixture f;
    EXPECT_FALSE(f.coordinator().isSuspended());
    emit f.session->resignedActive();
    EXPECT_TRUE(f.coordinator().isSuspended());
    emit f.session->becameActive();
    EXPECT_FALSE(f.coordinator().isSuspended());
}

TEST(SmartFocusFeatureWiring, AZoneOrClockChangeDerivesTheTimedEventsAgain) {
    FeatureFixture f;
    // 400 seconds are left, which is more than the 300 of the five-minute warning, so no event may
    // exist yet.
    f.factory.wall = f.deadline.adding(-400);
    emit f.model->clockEvents()->clockSet();
    deliverQueued();
    EXPECT_TRUE(f.coordinator().indicators().empty()) << "the warning starts five minutes before the end";

    // The wall clock moves into the warning; nothing is derived until told.
    f.factory.wall = f.deadline.adding(-200);
    // Uptime moves by the same 200 seconds as the wall clock, from 400 to 200 seconds before the
    // end, so the two clocks stay in step.
    f.factory.uptime += 200;
    deliverQueued();
    // Moving the fields tells nobody, so even with the queue delivered there is no preview until a
    // signal arrives.
    EXPECT_FALSE(f.coordinator().presentation());
    emit f.model->clockEvents()->timeZoneChanged();
    deliverQueued();
    ASSERT_TRUE(f.coordinator().presentation());
    EXPECT_EQ(f.coordinator().presentation()->event.title(), "Timer finishing soon");
}

TEST(SmartFocusFeatureWiring, TheAppsPageCarriesTheSmartFocusSection) {
    FeatureFixture f;
    AppsSettingsView page(*f.model, [] { return std::optional<TrackpadReaderFailure>(); });
    auto* section = dynamic_cast<SmartFocusSettingsSection*>(page.smartFocusSection());
    ASSERT_NE(section, nullptr);
    // The fixture stored the setting as enabled, so one click turns it off.
    section->enabledSwitch()->click();
    EXPECT_FALSE(f.model->preferences().smartFocus().enabled);
}

}  // namespace perchlight::testing
