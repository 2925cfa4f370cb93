#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusObjectPath>
#include <QDBusReply>

#include "platform/status_notifier_menu_item.h"
#include "private_bus_test.h"

using namespace perchlight;

namespace {

class StatusNotifierMenuItemTest : public PrivateBusTest {
protected:
    StatusNotifierMenuItemTest() : PrivateBusTest("status-notifier") {}
    void TearDown() override {
        QDBusConnection::disconnectFromBus(qtItemConnection());
        PrivateBusTest::TearDown();
    }
    // The connection Qt opens for its first tray item of the process.
    static QString qtItemConnection() {
        return QStringLiteral("org.kde.StatusNotifierItem-%1-1").arg(QCoreApplication::applicationPid());
    }
};

}  // namespace

// Qt's item is replaced by one that says it is a menu (so hosts show the
// exported menu on a left click too) and pops the menu where a host's click
// says, keeping Qt's menu at /MenuBar.
TEST_F(StatusNotifierMenuItemTest, TakesOverQtsItemAsAMenuItem) {
    std::vector<QPoint> popped;
    StatusNotifierMenuItem item({"perchlight", "Perchlight", "Perchlight tip", QIcon()},
                                [&](QPoint point) { popped.push_back(point); });
    EXPECT_FALSE(item.take()) << "no item of Qt's yet";

    QDBusConnection qt = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), qtItemConnection());
    ASSERT_TRUE(qt.isConnected());
    QObject qtItem;
    ASSERT_TRUE(qt.registerObject("/StatusNotifierItem", &qtItem));
    ASSERT_TRUE(item.take());
    EXPECT_TRUE(item.isInPlace());
    EXPECT_EQ(qt.objectRegisteredAt("/StatusNotifierItem"), &item);

    // The item answers on this thread's event loop, so the host asks without blocking.
    QDBusPendingCall properties =
        client->asyncCall(QDBusMessage::createMethodCall(qt.baseService(), "/StatusNotifierItem",
                                                         "org.freedesktop.DBus.Properties", "GetAll")
                          << QStringLiteral("org.kde.StatusNotifierItem"));
    ASSERT_TRUE(spinUntil([&] { return properties.isFinished(); }));
    const QDBusMessage reply = properties.reply();
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorName().toStdString();
    const QVariantMap values = qdbus_cast<QVariantMap>(reply.arguments().value(0));
    EXPECT_TRUE(values.value("ItemIsMenu").toBool());
    EXPECT_EQ(qdbus_cast<QDBusObjectPath>(values.value("Menu")).path(), "/MenuBar");
    EXPECT_EQ(values.value("Id").toString(), "perchlight");
    EXPECT_EQ(values.value("Status").toString(), "Active");

    QDBusPendingCall activate =
        client->asyncCall(QDBusMessage::createMethodCall(qt.baseService(), "/StatusNotifierItem",
                                                         "org.kde.StatusNotifierItem", "Activate")
                          << 1300 << 880);
    ASSERT_TRUE(spinUntil([&] { return activate.isFinished(); }));
    EXPECT_EQ(popped, std::vector<QPoint>{QPoint(1300, 880)});
}
