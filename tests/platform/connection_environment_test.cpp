/*
 * Checks that ConnectionEnvironment fills in variables that are unset or empty, leaves the user's
 * other values alone, and puts the earlier state back on restore() and again at the end of its
 * scope.
 */
#include "platform/connection_environment.h"

#include <cstdlib>

#include <gtest/gtest.h>

namespace perchlight {
namespace {

// Null for an unset variable and "" for an empty one, a difference restore() has to bring back.
const char* variable(const char* name) { return std::getenv(name); }

TEST(ConnectionEnvironmentTest, SetsOnlyWhatTheUserLeftOpenAndPutsEverythingBack) {
    setenv("PERCHLIGHT_TEST_GIVEN", "user", 1);
    unsetenv("PERCHLIGHT_TEST_ABSENT");
    setenv("PERCHLIGHT_TEST_EMPTY", "", 1);
    {
        ConnectionEnvironment environment;
        environment.setUnlessGiven("PERCHLIGHT_TEST_GIVEN", "ours");
        environment.setUnlessGiven("PERCHLIGHT_TEST_ABSENT", "ours");
        environment.setUnlessGiven("PERCHLIGHT_TEST_EMPTY", "ours");
        EXPECT_STREQ(variable("PERCHLIGHT_TEST_GIVEN"), "user");
        EXPECT_STREQ(variable("PERCHLIGHT_TEST_ABSENT"), "ours");
        EXPECT_STREQ(variable("PERCHLIGHT_TEST_EMPTY"), "ours");

        // What the app starts later inherits the user's environment.
        environment.restore();
        EXPECT_STREQ(variable("PERCHLIGHT_TEST_GIVEN"), "user");
        EXPECT_EQ(variable("PERCHLIGHT_TEST_ABSENT"), nullptr);
        EXPECT_STREQ(variable("PERCHLIGHT_TEST_EMPTY"), "");

        environment.setUnlessGiven("PERCHLIGHT_TEST_ABSENT", "again");
    }
    // Leaving the scope puts back what was set after a restore too.
    EXPECT_EQ(variable("PERCHLIGHT_TEST_ABSENT"), nullptr);
    // The test's own values outlive the scope, so they are removed before other tests in this
    // process can see them.
    unsetenv("PERCHLIGHT_TEST_GIVEN");
    unsetenv("PERCHLIGHT_TEST_EMPTY");
}

}  // namespace
}  // namespace perchlight
