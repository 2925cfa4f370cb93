#include <gtest/gtest.h>

#include "model_fakes.h"
#include "platform/login_session.h"
#include "shell/apps_settings_view.h"
#include "shell/smart_focus_feature.h"
#include "settings/settings_kit.h"
#include "shell/smart_focus_settings_section.h"
#include "smartfocus/smart_focus_coordinator.h"

namespace perchlight::testing {
namespace {

// Only Smart Focus, the real one; every card's service is absent.
class SmartFocusOnly final : public AppServiceFactory {
public:
    std::unique_ptr<SmartFocusFeature> makeSmartFocus() override {
        return std::make_unique<SmartFocusCoordinatorFeature>();
    }
};

struct FeatureFixture {
    InMemoryKeyValueStore store;
    SmartFocusOnly factory;
    LoginSession* session = nullptr;
    std::unique_ptr<AppModel> model;

    FeatureFixture() {
        ensureApplication();
        AppModelEnvironment environment;
        environment.scheduler = std::make_unique<ClockScheduler>();
        environment.screens = [] { return std::vector<ScreenInfo>{}; };
        auto login = std::make_unique<LoginSession>();
        session = login.get();
        environment.loginSession = std::move(login);
        model = std::make_unique<AppModel>(store, factory, std::move(environment));
        deliverQueued();
    }
    SmartFocusCoordinator& coordinator() {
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

TEST(SmartFocusFeatureWiring, TheAppsPageCarriesTheSmartFocusSection) {
    FeatureFixture f;
    AppsSettingsView page(*f.model, [] { return std::optional<TrackpadReaderFailure>(); });
    auto* section = dynamic_cast<SmartFocusSettingsSection*>(page.smartFocusSection());
    ASSERT_NE(section, nullptr);
    section->enabledSwitch()->click();
    EXPECT_TRUE(f.model->preferences().smartFocus().enabled);
}

}  // namespace perchlight::testing
