#pragma once

#include <initializer_list>
#include <memory>

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QObject>
#include <QThread>

#include "event_loop.h"
#include "private_session_bus.h"

// A test over a bus of its own: `client` is the connection the code under
// test uses, `server()` the one its stand-ins answer on. The stand-ins answer
// from a thread of their own, since the code under test calls them with
// blocking calls. Skipped where dbus-daemon is missing.
class PrivateBusTest : public ::testing::Test {
protected:
    explicit PrivateBusTest(const QString& name) : clientName_(name + "-client"), serverName_(name + "-server") {}

    void SetUp() override {
        ensureCoreApplication();
        if (bus.address().empty()) GTEST_SKIP() << "dbus-daemon is not available";
        client = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address(), clientName_));
        ASSERT_TRUE(client->isConnected());
    }
    void TearDown() override {
        client.reset();
        if (answering_.isRunning()) {
            answering_.quit();
            answering_.wait();
        }
        QDBusConnection::disconnectFromBus(clientName_);
        QDBusConnection::disconnectFromBus(serverName_);
    }

    // Moves the stand-ins to the answering thread and starts it; register
    // them on `server()` afterwards.
    void startAnswering(std::initializer_list<QObject*> standIns) {
        for (QObject* standIn : standIns) standIn->moveToThread(&answering_);
        answering_.start();
    }
    QDBusConnection server() const { return QDBusConnection::connectToBus(address(), serverName_); }

    PrivateSessionBus bus;
    std::unique_ptr<QDBusConnection> client;

private:
    QString address() const { return QString::fromStdString(bus.address()); }

    QString clientName_;
    QString serverName_;
    QThread answering_;
};
