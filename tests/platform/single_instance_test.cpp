// One running app per session: a later launch asks the running one to open
// Settings and exits, also when the running one could not offer that.
#include <atomic>

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QObject>

#include "log_capture.h"
#include "platform/single_instance.h"
#include "private_bus_test.h"

using namespace perchlight;

namespace {

class SingleInstanceTest : public PrivateBusTest {
protected:
    SingleInstanceTest() : PrivateBusTest("single") {}

    SingleInstance running;  // answers from the answering thread
    QObject squatter;
};

}  // namespace

TEST_F(SingleInstanceTest, ALaterLaunchOpensSettingsInTheRunningOneAndExits) {
    std::atomic<bool> reopened = false;
    QObject::connect(&running, &SingleInstance::reopenRequested, [&reopened] { reopened = true; });
    startAnswering({&running});
    ASSERT_TRUE(running.claim(server()));

    SingleInstance later;
    EXPECT_FALSE(later.claim(*client));
    EXPECT_TRUE(reopened);
}

// The running app owns the name but could not offer Reopen (its object path
// was taken): the later launch must still not become a second app, and both
// sides say why.
TEST_F(SingleInstanceTest, ARunningAppWithoutItsObjectStillKeepsALaterLaunchOut) {
    perchlight::testing::LogCapture log;
    startAnswering({&squatter, &running});
    ASSERT_TRUE(server().registerObject(SingleInstance::objectPath, &squatter));
    ASSERT_TRUE(running.claim(server()));
    EXPECT_TRUE(log.has("cannot offer", SingleInstance::objectPath));

    SingleInstance later;
    EXPECT_FALSE(later.claim(*client));
    EXPECT_TRUE(log.has("already running", "this launch exits"));
}

TEST_F(SingleInstanceTest, TheFirstLaunchRuns) {
    SingleInstance first;
    EXPECT_TRUE(first.claim(*client));
}
