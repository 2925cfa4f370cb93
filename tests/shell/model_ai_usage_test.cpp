/*
 * Runs the AI usage card against the real usage service, with a fake reader beneath it, to check
 * that model, scroll handling, mark and card are connected. SetUp stores two accounts and installs
 * a factory hook; building the model then calls the hook, which creates the service and hands it
 * over. The tests act through the model or a widget and observe the service through a plain
 * pointer.
 */
#include <gtest/gtest.h>

#include "../usage/ai_usage_service_support.h"
#include "cards/card_button.h"
#include "input/card_scroll_target.h"
#include "model_fakes.h"
#include "shell/corner_card_registry.h"
#include "shell/corner_window_controller.h"
#include "shell/linux_app_services.h"
#include "shell/player_scroll_handler.h"
#include "usage/ai_usage_card.h"

using namespace perchlight;
using namespace perchlight::testing;

namespace {

// The app model over the real usage service on a fake reader, with a Codex
// and a Claude account stored.
struct AIUsageModel : ::testing::Test {
    ModelFixture fixture;
    usage_test::ServiceRig rig;
    AIUsageAccount codex = usage_test::ServiceRig::account(AIProvider::codex, "Work", "/c");
    AIUsageAccount claude = usage_test::ServiceRig::account(AIProvider::claude, "Home", "/h");
    // Observes the service without owning it. It is set while the model is built and is valid as
    // long as the model lives.
    AIUsageService* service = nullptr;

    void SetUp() override {
        // The accounts have to be stored before build(), because the hook creates the service
        // during the build.
        rig.storeAccounts({codex, claude});
        fixture.factory.realAIUsage = [this](Preferences&) {
            rig.make();
            // Taken before the move below, which leaves rig.service empty.
            service = rig.service.get();
            // The model owns the service through the adapter.
            return std::make_unique<AIUsageServiceFeature>(std::move(rig.service));
        };
        fixture.storeApps({CornerApp::aiUsage}, CornerApp::aiUsage);
        fixture.build();
    }
};

}  // namespace

TEST_F(AIUsageModel, TheEnabledCardSwitchesTheServiceOnAndScrollsBrowseIt) {
    ASSERT_TRUE(service);
    EXPECT_TRUE(service->isEnabled());
    EXPECT_TRUE(service->isLoading());  // the shown account is read at once
    rig.settle();

    CardScrollTarget* target = cardScrollTarget(*fixture.model, CornerApp::aiUsage);
    ASSERT_NE(target, nullptr);
    target->wheel(CornerWheelAction::horizontal(1));
    // Codex was stored first and was showing, so one step forward reaches the Claude account.
    EXPECT_EQ(service->selected()->id, claude.id);
    EXPECT_EQ(service->browseDirection(), 1);
    target->wheel(CornerWheelAction::vertical(-1));
    EXPECT_TRUE(service->browsingAccounts());

    fixture.model->setApp(CornerApp::aiUsage, false);
    // Switching the card off reaches the service through the event loop, so the queued calls have
    // to run before the check.
    deliverQueued();
    EXPECT_FALSE(service->isEnabled());
}

TEST_F(AIUsageModel, TheCornerDrawsTheCardAndTheMarkFromTheService) {
    rig.settle();
    const auto marks = standardMarkProviders(*fixture.model);
    EXPECT_EQ(marks.status(CornerApp::aiUsage, rig.clock.date).text, "Codex. 5h, 43 percent used.");

    const CornerCardRegistry cards = CornerCardRegistry::standard();
    ASSERT_TRUE(cards.has(CornerApp::aiUsage));
    CornerCardContext context{*fixture.model, CornerApp::aiUsage, [] { return false; }, nullptr};
    std::unique_ptr<QWidget> card(cards.make(context, nullptr));
    // The registry returns a plain widget. The cast proves that it built the real usage card and
    // not some other one.
    auto* usageCard = dynamic_cast<AIUsageCard*>(card.get());
    ASSERT_NE(usageCard, nullptr);
    EXPECT_EQ(usageCard->providerText(), QStringLiteral("Codex"));
    // The click has to travel from the card to the model, which then moves its settings to the AI
    // usage page.
    usageCard->providerButton()->click();
    EXPECT_EQ(fixture.model->page(), SettingsPageID::aiUsage);
}
