// One running app per session: a later launch asks the running one to open
// Settings and exits, also when the running one could not offer that or does
// not answer.
#include <atomic>

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QObject>

#include "log_capture.h"
#include "platform/single_instance.h"
#include "private_bus_test.h"

using namespace perchlight;

namespace {

// A running app stuck on its main thread: it owns the name, takes the call
// and never answers.
class StuckApp final : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
        message.setDelayedReply(true);
        return true;
    }
};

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
    ASSERT_EQ(running.claim(server()), SingleInstance::Claim::runs);

    SingleInstance later;
    EXPECT_EQ(later.claim(*client), SingleInstance::Claim::reopened);
    EXPECT_TRUE(reopened);
}

// The running app owns the name but could not offer Reopen (its object path
// was taken), or does not answer at all: the later launch must still not
// become a second app, and both sides say why.
TEST_F(SingleInstanceTest, ARunningAppThatCannotOrDoesNotAnswerStillKeepsALaterLaunchOut) {
    perchlight::testing::LogCapture log;
    startAnswering({&squatter, &running});
    ASSERT_TRUE(server().registerObject(SingleInstance::objectPath, &squatter));
    ASSERT_EQ(running.claim(server()), SingleInstance::Claim::runs);
    EXPECT_TRUE(log.has("cannot offer", SingleInstance::objectPath));

    SingleInstance later;
    EXPECT_EQ(later.claim(*client), SingleInstance::Claim::reopened);
    EXPECT_TRUE(log.has("already running", "this launch exits"));

    QDBusConnection stuckBus = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), "single-stuck");
    StuckApp stuck;
    ASSERT_TRUE(server().unregisterService(SingleInstance::serviceName));
    ASSERT_TRUE(stuckBus.registerVirtualObject(SingleInstance::objectPath, &stuck));
    ASSERT_TRUE(stuckBus.registerService(SingleInstance::serviceName));
    SingleInstance another;
    another.setAnswerDeadline(300);
    QElapsedTimer waited;
    waited.start();
    EXPECT_EQ(another.claim(*client), SingleInstance::Claim::unanswered);
    EXPECT_LT(waited.elapsed(), 3000) << "the deadline holds";
    EXPECT_TRUE(log.has("did not answer within 0.3 s", "this launch exits"));
    stuckBus.unregisterObject(SingleInstance::objectPath);
    QDBusConnection::disconnectFromBus("single-stuck");
}

TEST_F(SingleInstanceTest, TheFirstLaunchRuns) {
    SingleInstance first;
    EXPECT_EQ(first.claim(*client), SingleInstance::Claim::runs);
}
