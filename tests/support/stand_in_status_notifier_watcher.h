#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QStringList>

#include <utility>
#include <vector>

// A StatusNotifierWatcher on a test bus, answering on the thread it lives on
// (the test's: the code under test only calls it asynchronously). It takes
// the watcher's name when told to appear, keeps the items registered with
// it until it goes, and has a host or not; `registerHost` says so with
// StatusNotifierHostRegistered. Its introspection lists
// IsStatusNotifierHostRegistered, as a real watcher's does (Qt's own tray
// reads the property only then). It can be slow as a watcher in a starting
// session is: `holdAnswers` keeps what it is sent until `answerHeld`. It can
// take an item and not keep it, as GNOME's extension can after a shell
// restart: `loseRegistrations` answers and announces the next registrations
// without listing their items, and `loseItems` drops what it lists.
class StandInStatusNotifierWatcher final : public QDBusVirtualObject {
public:
    static constexpr const char* name = "org.kde.StatusNotifierWatcher";
    static constexpr const char* path = "/StatusNotifierWatcher";

    StandInStatusNotifierWatcher(const QDBusConnection& connection, bool hostRegistered)
        : connection_(connection), hostRegistered_(hostRegistered) {}
    ~StandInStatusNotifierWatcher() override { disappear(); }

    bool appear() { return connection_.registerVirtualObject(path, this) && connection_.registerService(name); }
    // Gone as a watcher that quits: its name, its items and its host.
    void disappear() {
        if (!connection_.isConnected()) return;
        connection_.unregisterService(name);
        connection_.unregisterObject(path);
        items_.clear();
    }
    void registerHost() {
        hostRegistered_ = true;
        connection_.send(QDBusMessage::createSignal(path, name, "StatusNotifierHostRegistered"));
    }
    void holdAnswers() { holding_ = true; }
    // Handles what it was sent meanwhile, as a watcher that has caught up.
    void answerHeld() {
        holding_ = false;
        auto held = std::move(held_);
        held_.clear();
        for (auto& [message, connection] : held) handleMessage(message, connection);
    }
    std::size_t heldCount() const { return held_.size(); }
    void loseRegistrations(int count) { registrationsToLose_ = count; }
    void loseItems() { items_.clear(); }
    // Every registration it took, listed or not.
    int registrations() const { return registrations_; }
    // The names the items were registered under, as they sent them.
    const QStringList& items() const { return items_; }

    QString introspect(const QString&) const override {
        return "<interface name=\"org.kde.StatusNotifierWatcher\">"
               "<method name=\"RegisterStatusNotifierItem\"><arg name=\"service\" type=\"s\" direction=\"in\"/></method>"
               "<method name=\"RegisterStatusNotifierHost\"><arg name=\"service\" type=\"s\" direction=\"in\"/></method>"
               "<property name=\"RegisteredStatusNotifierItems\" type=\"as\" access=\"read\"/>"
               "<property name=\"IsStatusNotifierHostRegistered\" type=\"b\" access=\"read\"/>"
               "<property name=\"ProtocolVersion\" type=\"i\" access=\"read\"/>"
               "<signal name=\"StatusNotifierItemRegistered\"><arg type=\"s\"/></signal>"
               "<signal name=\"StatusNotifierHostRegistered\"/>"
               "</interface>";
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (holding_) {
            message.setDelayedReply(true);
            held_.emplace_back(message, connection);
            return true;
        }
        const QString member = message.member();
        if (member == "RegisterStatusNotifierItem") {
            const QString service = message.arguments().value(0).toString();
            ++registrations_;
            if (registrationsToLose_ > 0) --registrationsToLose_;
            else items_.push_back(service);
            connection.send(message.createReply());
            connection.send(QDBusMessage::createSignal(path, name, "StatusNotifierItemRegistered") << service);
            return true;
        }
        if (member == "RegisterStatusNotifierHost") {
            connection.send(message.createReply());
            registerHost();
            return true;
        }
        if (member == "Get" && message.arguments().value(0).toString() == name) {
            const QString property = message.arguments().value(1).toString();
            QVariant value;
            if (property == "IsStatusNotifierHostRegistered") value = hostRegistered_;
            else if (property == "RegisteredStatusNotifierItems") value = items_;
            else if (property == "ProtocolVersion") value = 0;
            if (!value.isValid()) return false;
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
            return true;
        }
        return false;
    }

private:
    QDBusConnection connection_;
    bool hostRegistered_;
    QStringList items_;
    bool holding_ = false;
    int registrationsToLose_ = 0;
    int registrations_ = 0;
    std::vector<std::pair<QDBusMessage, QDBusConnection>> held_;
};
