/*
 * Runs the notifier against a fake notification service on a private bus, so the desktop's real
 * one is left alone. Client and service share this process but use two named connections. The
 * tests start their requests, then spin the event loop until the callbacks have filled local
 * variables, because answers come only while the loop runs. A test that needs a service calls
 * startServer() before it builds the notifier; leaving that call out is how the missing service is
 * tested.
 */
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

#include "platform/freedesktop_notifier.h"
#include "event_loop.h"
#include "private_session_bus.h"

using namespace perchlight;

// A stand-in for the desktop's notification daemon.
class FakeNotificationServer : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // One Notify call as it arrived. The icon stands before the replaced id here, unlike in
    // Notify's parameters, so the braces in push_back must follow this order and not the slot's.
    struct Received {
        QString appName;
        QString appIcon;
        uint replacesId = 0;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int timeout = 0;
    };
    std::vector<Received> received;
    // Set before posting: Notify then answers with an error and records nothing.
    bool refuseNotify = false;

public slots:
    // Qt finds this slot by the D-Bus types of its parameters, so changing one, say uint to int,
    // would make the notifier's call fail as an unknown method.
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout) {
        if (refuseNotify) {
            // Sending the error settles the reply, so the 0 returned below never reaches the
            // caller.
            sendErrorReply(QDBusError::Failed, "too many notifications");
            return 0;
        }
        received.push_back({appName, appIcon, replacesId, summary, body, actions, hints, timeout});
        // Ids count up from 1: the first call gets 1, the second 2. 0 is not a valid id for a
        // shown notification.
        return static_cast<uint>(received.size());
    }
    // The reference parameters are extra results: the reply carries four strings, the returned
    // name first, then vendor, version and specification version.
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion) {
        vendor = "Test";
        version = "1";
        specVersion = "1.2";
        return "fake-notifications";
    }
    QStringList GetCapabilities() { return {"body"}; }
};

class FreedesktopNotifierTest : public ::testing::Test {
protected:
    // Without a bus daemon the test is skipped before any connection is made. TearDown still runs
    // then, with `client` null and both connection names unknown, which it tolerates.
    void SetUp() override {
        ensureCoreApplication();
        if (bus.address().empty()) GTEST_SKIP() << "dbus-daemon is not available";
        client = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QString::fromStdString(bus.address()), "notifier-client"));
        ASSERT_TRUE(client->isConnected());
    }
    // The names must be released after each test: connectToBus returns an existing connection of
    // the same name, so the next test would otherwise get one to this test's bus.
    void TearDown() override {
        client.reset();
        QDBusConnection::disconnectFromBus("notifier-client");
        QDBusConnection::disconnectFromBus("notifier-server");
    }

    // An ASSERT that fails in here leaves only this function, not the test that called it; the
    // test then goes on and fails at its own checks.
    void startServer() {
        QDBusConnection server =
            QDBusConnection::connectToBus(QString::fromStdString(bus.address()), "notifier-server");
        ASSERT_TRUE(
            server.registerObject(FreedesktopNotifier::objectPath, &fakeServer, QDBusConnection::ExportAllSlots));
        // The name is taken last, so whoever sees the service on the bus also finds its object in
        // place.
        ASSERT_TRUE(server.registerService(FreedesktopNotifier::serviceName));
    }

    // Declared first, so it is destroyed last, after the connection and the fake that use it.
    PrivateSessionBus bus;
    std::unique_ptr<QDBusConnection> client;
    FakeNotificationServer fakeServer;
};

TEST_F(FreedesktopNotifierTest, ARunningServiceAllowsAndReceivesNotifications) {
    startServer();
    FreedesktopNotifier notifier(*client, 5000);

    // Empty means "not called back yet", which keeps a missing answer apart from a refusal.
    std::optional<NotificationPermissionAnswer> answer;
    std::optional<NotificationAuthorization> authorization;
    notifier.requestAuthorization([&](NotificationPermissionAnswer a) { answer = a; });
    notifier.currentAuthorization([&](NotificationAuthorization a) { authorization = a; });
    ASSERT_TRUE(spinUntil([&] { return answer && authorization; }));
    EXPECT_EQ(*answer, NotificationPermissionAnswer::granted);
    EXPECT_EQ(*authorization, NotificationAuthorization::authorized);

    std::vector<bool> delivered;
    notifier.post({"Focus complete", "Short break is ready.", true}, [&](bool ok) { delivered.push_back(ok); });
    notifier.post({"Break complete", "Focus has started.", false}, [&](bool ok) { delivered.push_back(ok); });
    // Both callbacks append to one vector, so its size tells when both deliveries have been
    // answered; the order of the posts is checked on the service's side.
    ASSERT_TRUE(spinUntil([&] { return delivered.size() == 2; }));
    EXPECT_EQ(delivered, (std::vector<bool>{true, true}));
    ASSERT_EQ(fakeServer.received.size(), 2u);

    const auto& first = fakeServer.received[0];
    EXPECT_EQ(first.appName, "Perchlight");
    EXPECT_EQ(first.replacesId, 0u);
    EXPECT_EQ(first.summary, "Focus complete");
    EXPECT_EQ(first.body, "Short break is ready.");
    EXPECT_TRUE(first.actions.isEmpty());
    // -1 leaves the display time to the service. The 5000 given to the notifier is not passed on
    // as the notification's timeout.
    EXPECT_EQ(first.timeout, -1);
    EXPECT_EQ(first.hints.value("sound-name").toString(), "message");
    // The installed desktop entry and icon, so the desktop lists and badges them.
    EXPECT_EQ(first.hints.value("desktop-entry").toString(), "app.perchlight.Perchlight");
    EXPECT_EQ(first.appIcon, "app.perchlight.Perchlight");
    EXPECT_FALSE(first.hints.contains("suppress-sound"));

    const auto& second = fakeServer.received[1];
    // The last field of the post decides the sound: true names one, false asks for silence, and
    // neither notification carries both hints.
    EXPECT_TRUE(second.hints.value("suppress-sound").toBool());
    EXPECT_FALSE(second.hints.contains("sound-name"));
}

// The bus works but nobody owns the service name. That is a refusal, not a failure, and the post's
// callback must still run, with false.
TEST_F(FreedesktopNotifierTest, NoServiceOnTheBusMeansRefused) {
    FreedesktopNotifier notifier(*client, 5000);
    std::optional<NotificationPermissionAnswer> answer;
    std::optional<NotificationAuthorization> authorization;
    std::optional<bool> delivered;
    notifier.requestAuthorization([&](NotificationPermissionAnswer a) { answer = a; });
    notifier.currentAuthorization([&](NotificationAuthorization a) { authorization = a; });
    notifier.post({"Focus complete", "Focus is ready.", true}, [&](bool ok) { delivered = ok; });
    ASSERT_TRUE(spinUntil([&] { return answer && authorization && delivered; }));
    EXPECT_EQ(*answer, NotificationPermissionAnswer::refused);
    EXPECT_EQ(*authorization, NotificationAuthorization::denied);
    EXPECT_FALSE(*delivered);
}

// The service is present here, so the false can only come from the error reply to the call itself.
TEST_F(FreedesktopNotifierTest, AnErrorReplyIsAFailedDelivery) {
    startServer();
    fakeServer.refuseNotify = true;
    FreedesktopNotifier notifier(*client, 5000);
    std::optional<bool> delivered;
    notifier.post({"Focus complete", "Focus is ready.", true}, [&](bool ok) { delivered = ok; });
    ASSERT_TRUE(spinUntil([&] { return delivered.has_value(); }));
    EXPECT_FALSE(*delivered);
}

TEST_F(FreedesktopNotifierTest, WithoutABusTheRequestFailsAndAnswersComeLater) {
    // Connecting to a socket that does not exist gives an unconnected object, not an exception, so
    // the notifier can still be built on it.
    const QDBusConnection nowhere = QDBusConnection::connectToBus("unix:path=/nonexistent/bus", "notifier-nowhere");
    ASSERT_FALSE(nowhere.isConnected());
    FreedesktopNotifier notifier(nowhere, 5000);
    std::optional<NotificationPermissionAnswer> answer;
    std::optional<NotificationAuthorization> authorization;
    std::optional<bool> delivered;
    notifier.requestAuthorization([&](NotificationPermissionAnswer a) { answer = a; });
    notifier.currentAuthorization([&](NotificationAuthorization a) { authorization = a; });
    notifier.post({"t", "b", true}, [&](bool ok) { delivered = ok; });
    EXPECT_FALSE(answer);  // never synchronously
    ASSERT_TRUE(spinUntil([&] { return answer && authorization && delivered; }));
    // A missing bus answers `failed`, where a bus without the service answers `refused`; the
    // authorization is `denied` in both cases.
    EXPECT_EQ(*answer, NotificationPermissionAnswer::failed);
    EXPECT_EQ(*authorization, NotificationAuthorization::denied);
    EXPECT_FALSE(*delivered);
    // TearDown does not know this name, so it is released here.
    QDBusConnection::disconnectFromBus("notifier-nowhere");
}

#include "freedesktop_notifier_test.moc"
