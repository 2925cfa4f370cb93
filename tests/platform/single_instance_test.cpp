// One running app per session: a later launch asks the running one to open
// Settings and exits, also when the running one could not offer that or does
// not answer; a running one that quits meanwhile leaves the launch to run.
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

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

// A running app that quits once a later launch has found its name: it takes
// the call and leaves, by the way `quit` says (after freeing the name).
class QuittingApp final : public QDBusVirtualObject {
public:
    QuittingApp(QObject* answering, std::function<void(const QDBusMessage&)> quit)
        : answering_(answering), quit_(std::move(quit)) {}
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
        message.setDelayedReply(true);
        QMetaObject::invokeMethod(
            answering_, [quit = quit_, message] { quit(message); }, Qt::QueuedConnection);
        return true;
    }

private:
    QObject* answering_;
    std::function<void(const QDBusMessage&)> quit_;
};

class SingleInstanceTest : public PrivateBusTest {
protected:
    SingleInstanceTest() : PrivateBusTest("single") {}

    SingleInstance running;  // answers from the answering thread
    QObject squatter;
    // Stand-ins on the answering thread, which ends before they go.
    std::vector<std::unique_ptr<QDBusVirtualObject>> quittingApps;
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

// The bus reports an owner gone under several names, depending on when it
// went: before the call (no owner; unknown service) or during it (it left
// without replying). Each time the launch takes the name and runs, with
// Reopen offered for the next launch.
TEST_F(SingleInstanceTest, ALaunchWhoseRunningAppQuitsBeforeOrDuringTheCallRuns) {
    perchlight::testing::LogCapture log;
    QObject answering;
    startAnswering({&answering});
    const QString address = QString::fromStdString(bus.address());
    const auto replyingWith = [address](const char* errorName) {
        return [address, errorName](const QDBusMessage& call) {
            QDBusConnection owner = QDBusConnection::connectToBus(address, "single-quitting");
            owner.unregisterService(SingleInstance::serviceName);
            owner.send(call.createErrorReply(errorName, "the name has no owner"));
        };
    };
    struct Case {
        const char* name;
        std::function<void(const QDBusMessage&)> quit;
    };
    const Case cases[] = {
        {"no owner", replyingWith("org.freedesktop.DBus.Error.NameHasNoOwner")},
        {"unknown service", replyingWith("org.freedesktop.DBus.Error.ServiceUnknown")},
        // The process ends mid-call: the bus answers for it.
        {"left without replying", [](const QDBusMessage&) { QDBusConnection::disconnectFromBus("single-quitting"); }},
    };
    for (const Case& quitting : cases) {
        SCOPED_TRACE(quitting.name);
        auto& app = quittingApps.emplace_back(std::make_unique<QuittingApp>(&answering, quitting.quit));
        app->moveToThread(answering.thread());  // it takes the call while the launch waits
        {
            QDBusConnection owner = QDBusConnection::connectToBus(address, "single-quitting");
            ASSERT_TRUE(owner.registerVirtualObject(SingleInstance::objectPath, app.get()));
            ASSERT_TRUE(owner.registerService(SingleInstance::serviceName));
        }
        SingleInstance later;
        later.setAnswerDeadline(3000);
        QElapsedTimer waited;
        waited.start();
        EXPECT_EQ(later.claim(*client), SingleInstance::Claim::runs);
        EXPECT_LT(waited.elapsed(), 2000) << "an owner that left is not waited for";
        EXPECT_EQ(client->objectRegisteredAt(SingleInstance::objectPath), &later);
        EXPECT_FALSE(log.has("did not answer"));
        EXPECT_FALSE(log.has("this launch exits"));

        client->unregisterObject(SingleInstance::objectPath);
        client->unregisterService(SingleInstance::serviceName);
        QDBusConnection::disconnectFromBus("single-quitting");
    }
}
