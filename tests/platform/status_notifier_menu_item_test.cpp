#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>

#include "log_capture.h"
#include "platform/status_notifier_menu_item.h"
#include "private_bus_test.h"
#include "stand_in_status_notifier_watcher.h"

using namespace perchlight;

namespace {

class StatusNotifierMenuItemTest : public PrivateBusTest {
protected:
    StatusNotifierMenuItemTest() : PrivateBusTest("status-notifier") {}
    void SetUp() override {
        PrivateBusTest::SetUp();
        if (IsSkipped()) return;
        makeItem();
    }
    void makeItem() {
        item.reset();
        hosts.clear();
        DBusMenuExporter::Source menu;
        menu.layout = [] { return DBusMenuNode{0, {}, false, true, false, false, {}, {{1, "Show corner"}}}; };
        item = std::make_unique<StatusNotifierMenuItem>(
            StatusNotifierMenuItem::Description{"perchlight", "Perchlight", "Perchlight tip", QIcon()}, std::move(menu),
            [this](QPoint point) { popped.push_back(point); }, *client);
        QObject::connect(item.get(), &StatusNotifierMenuItem::hostChanged,
                         [this](bool registered) { hosts.push_back(registered); });
    }
    void TearDown() override {
        item.reset();
        PrivateBusTest::TearDown();
    }
    QDBusMessage askItem(const QString& interface, const QString& method, const QVariantList& arguments) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(item->serviceName(), "/StatusNotifierItem", interface, method);
        call.setArguments(arguments);
        QDBusPendingCall pending = server().asyncCall(call);
        EXPECT_TRUE(spinUntil([&] { return pending.isFinished(); }));
        return pending.reply();
    }

    std::unique_ptr<StatusNotifierMenuItem> item;
    std::vector<QPoint> popped;
    std::vector<bool> hosts;
};

}  // namespace

// The item follows the tray, whenever it comes: no watcher at the start, a
// watcher without a host, its host later, the watcher going and coming back.
TEST_F(StatusNotifierMenuItemTest, FollowsTheWatcherAndItsHost) {
    item->start();
    ASSERT_TRUE(spinUntil([&] { return !hosts.empty(); }));
    EXPECT_EQ(hosts, std::vector<bool>{false}) << "no watcher: no host";

    StandInStatusNotifierWatcher watcher(server(), false);
    ASSERT_TRUE(watcher.appear());
    ASSERT_TRUE(spinUntil([&] { return !watcher.items().isEmpty(); }));
    EXPECT_EQ(watcher.items(), QStringList{item->serviceName()});
    EXPECT_TRUE(item->serviceName().startsWith("org.kde.StatusNotifierItem-"));
    spinUntil([] { return false; }, 100);
    EXPECT_EQ(hosts, std::vector<bool>{false}) << "a watcher alone shows nothing";

    watcher.registerHost();
    ASSERT_TRUE(spinUntil([&] { return hosts.size() == 2; }));
    EXPECT_TRUE(hosts.back());

    watcher.disappear();
    ASSERT_TRUE(spinUntil([&] { return hosts.size() == 3; }));
    EXPECT_FALSE(hosts.back());
    ASSERT_TRUE(watcher.appear());
    ASSERT_TRUE(spinUntil([&] { return hosts.size() == 4; }));
    EXPECT_TRUE(hosts.back()) << "the restarted watcher still has its host";
    ASSERT_TRUE(spinUntil([&] { return !watcher.items().isEmpty(); }));
    EXPECT_EQ(watcher.items(), QStringList{item->serviceName()});
}

// A watcher busy while the session starts answers after the deadline: it is
// told of as late, never taken for one without a host; the item learns of
// the host once the watcher has caught up, and a host signal that came
// meanwhile is not undone by the question that went unanswered.
TEST_F(StatusNotifierMenuItemTest, AWatcherThatAnswersLateIsWaitedFor) {
    struct Case {
        const char* what;
        bool hostSignalWhileBusy;
        std::vector<bool> hostsWhileBusy;
    };
    for (const Case& c :
         {Case{"its host registered before", false, {}}, Case{"its host registering while it is busy", true, {true}}}) {
        SCOPED_TRACE(c.what);
        makeItem();
        int late = 0;
        QObject::connect(item.get(), &StatusNotifierMenuItem::hostAnswerLate, [&late] { ++late; });
        StandInStatusNotifierWatcher watcher(server(), !c.hostSignalWhileBusy);
        watcher.holdAnswers();
        ASSERT_TRUE(watcher.appear());
        item->setCallDeadline(200);
        item->start();
        ASSERT_TRUE(spinUntil([&] { return watcher.heldCount() >= 2; }));  // the item, the host question
        EXPECT_EQ(item->watcherPresent(), true);
        if (c.hostSignalWhileBusy) watcher.registerHost();
        spinUntil([] { return false; }, 400);  // past the deadline
        EXPECT_EQ(hosts, c.hostsWhileBusy);
        EXPECT_EQ(late, c.hostSignalWhileBusy ? 0 : 1);

        watcher.answerHeld();
        ASSERT_TRUE(spinUntil([&] { return !hosts.empty() && hosts.back(); }));
        spinUntil([] { return false; }, 100);
        EXPECT_EQ(hosts, std::vector<bool>{true});
        EXPECT_EQ(watcher.items(), QStringList{item->serviceName()});
        watcher.disappear();
        ASSERT_TRUE(spinUntil([&] { return item->watcherPresent() == false; }));
    }
}

// A watcher that takes the item but does not keep it (GNOME's extension
// after a shell restart) gets it again a little later, a few times at most,
// until it lists it; one that lists it is never sent it twice.
TEST_F(StatusNotifierMenuItemTest, AnItemTheWatcherDoesNotListIsRegisteredAgainUntilItIs) {
    struct Case {
        const char* what;
        int lost;
        int registrations;
        bool listed;
    };
    for (const Case& c : {Case{"listed at once", 0, 1, true}, Case{"lost twice", 2, 3, true},
                          Case{"never listed: a few tries", 100, 6, false}}) {
        SCOPED_TRACE(c.what);
        perchlight::testing::LogCapture log;
        makeItem();
        item->setListingCheckDelay(50);
        StandInStatusNotifierWatcher watcher(server(), true);
        watcher.loseRegistrations(c.lost);
        ASSERT_TRUE(watcher.appear());
        item->start();
        ASSERT_TRUE(spinUntil([&] { return watcher.registrations() == c.registrations; }));
        spinUntil([] { return false; }, 400);
        EXPECT_EQ(watcher.registrations(), c.registrations);
        EXPECT_EQ(watcher.items(), c.listed ? QStringList{item->serviceName()} : QStringList{});
        for (int retry = 1; retry < c.registrations; ++retry)
            EXPECT_TRUE(log.has("registering it again, try", std::to_string(retry).c_str(), "of 5")) << retry;
        EXPECT_EQ(log.has("still does not list the item after 5 registrations"), !c.listed);
        watcher.disappear();
        ASSERT_TRUE(spinUntil([&] { return item->watcherPresent() == false; }));
    }

    // A host that registers later finds the item gone from the list: it is
    // registered again.
    makeItem();
    item->setListingCheckDelay(50);
    StandInStatusNotifierWatcher watcher(server(), true);
    ASSERT_TRUE(watcher.appear());
    item->start();
    ASSERT_TRUE(spinUntil([&] { return !watcher.items().isEmpty(); }));
    spinUntil([] { return false; }, 200);
    watcher.loseItems();
    watcher.registerHost();
    ASSERT_TRUE(spinUntil([&] { return watcher.registrations() == 2; }));
    spinUntil([] { return false; }, 300);
    EXPECT_EQ(watcher.registrations(), 2);
    EXPECT_EQ(watcher.items(), QStringList{item->serviceName()});
}

// KDE's hosts hand a token before each menu; the item takes it and passes it on.
TEST_F(StatusNotifierMenuItemTest, TakesAHostsActivationToken) {
    std::vector<QString> tokens;
    QObject::connect(item.get(), &StatusNotifierMenuItem::activationTokenProvided,
                     [&tokens](const QString& token) { tokens.push_back(token); });
    item->start();
    ASSERT_TRUE(spinUntil([&] { return !hosts.empty(); }));
    const QDBusMessage reply =
        askItem("org.kde.StatusNotifierItem", "ProvideXdgActivationToken", {QStringLiteral("kwin-token-1")});
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorName().toStdString();
    EXPECT_EQ(tokens, std::vector<QString>{"kwin-token-1"});
}

// Hosts read a menu item: it says so, names its exported menu, and pops the
// menu where a host's click says.
TEST_F(StatusNotifierMenuItemTest, IsAMenuItemWithItsOwnMenu) {
    item->start();
    ASSERT_TRUE(spinUntil([&] { return !hosts.empty(); }));
    const QDBusMessage reply =
        askItem("org.freedesktop.DBus.Properties", "GetAll", {QStringLiteral("org.kde.StatusNotifierItem")});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorName().toStdString();
    const QVariantMap values = qdbus_cast<QVariantMap>(reply.arguments().value(0));
    EXPECT_TRUE(values.value("ItemIsMenu").toBool());
    EXPECT_EQ(qdbus_cast<QDBusObjectPath>(values.value("Menu")).path(), "/MenuBar");
    EXPECT_EQ(values.value("Id").toString(), "perchlight");
    EXPECT_EQ(values.value("Status").toString(), "Active");

    EXPECT_EQ(askItem("org.kde.StatusNotifierItem", "Activate", {1300, 880}).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(askItem("org.kde.StatusNotifierItem", "ContextMenu", {20, 30}).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(popped, (std::vector<QPoint>{{1300, 880}, {20, 30}}));
}
