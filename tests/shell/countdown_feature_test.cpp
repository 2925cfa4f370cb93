/*
 * Drives a countdown service through its feature wrapper and counts the wrapper's change signals.
 * Starting and resetting must be announced, while ticks in between must not be, so listeners are
 * not refreshed for every step of a running countdown.
 */
#include <gtest/gtest.h>

#include "model_fakes.h"
#include "platform/key_value_store.h"
#include "shell/linux_app_services.h"
#include "timers/countdown_timer_service.h"

namespace perchlight::testing {
namespace {

TEST(CountdownServiceFeatureTest, PublishesTheCountdownsStateNotEachRefreshOfItsDate) {
    ensureApplication();
    InMemoryKeyValueStore store;
    CountdownServiceFeature feature(store);
    int changes = 0;
    QObject::connect(&feature, &FeatureService::changed, [&changes] { ++changes; });
    feature.setAvailable(true);
    feature.service()->startOrPause();
    EXPECT_GE(changes, 1);
    EXPECT_TRUE(feature.isEngaged());

    // The running countdown's refreshes: each one would refresh the whole corner.
    changes = 0;
    // The counter was cleared after the start, so anything counted here comes from the two ticks
    // alone.
    feature.service()->tick();
    feature.service()->tick();
    EXPECT_EQ(changes, 0);

    feature.service()->reset();
    EXPECT_GE(changes, 1);
    EXPECT_FALSE(feature.isEngaged());
}

}  // namespace
}  // namespace perchlight::testing
