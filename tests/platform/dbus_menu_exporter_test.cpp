#include <functional>
#include <vector>

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QObject>

#include "platform/dbus_menu_adaptor.h"
#include "platform/dbus_menu_exporter.h"
#include "private_bus_test.h"

using namespace perchlight;

namespace {

// A host's ear for the menu's signals.
class SignalLog : public QObject {
    Q_OBJECT
public:
    std::vector<QDBusMessage> messages;
public slots:
    void received(const QDBusMessage& message) { messages.push_back(message); }
};

class DBusMenuExporterTest : public PrivateBusTest {
protected:
    DBusMenuExporterTest() : PrivateBusTest("dbus-menu") {}
    void SetUp() override {
        PrivateBusTest::SetUp();
        if (IsSkipped()) return;
        registerDBusMenuTypes();
        root.children = {
            {1, "Show_corner", false, true, true, true, {}, {}},
            {2, {}, true},
            {3, "Switch App", false, true, false, false, {}, {{4, "Media", false, true, true, false, {}, {}}}},
            {5, "Quit", false, true, false, false, {"Control", "Q"}, {}},
            {6, "Check for Updates", false, false, false, false, {}, {}},
        };
        exporter = std::make_unique<DBusMenuExporter>(
            DBusMenuExporter::Source{[this] {
                                         ++reads;
                                         return root;
                                     },
                                     [this] { ++shown; }, [this](int id) { activated.push_back(id); }});
        ASSERT_TRUE(exporter->exportOn(*client, "/MenuBar"));
    }
    // The exporter answers on this thread, so the host asks without blocking.
    QDBusMessage ask(const QString& method, const QVariantList& arguments) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(client->baseService(), "/MenuBar", "com.canonical.dbusmenu", method);
        call.setArguments(arguments);
        QDBusPendingCall pending = server().asyncCall(call);
        EXPECT_TRUE(spinUntil([&] { return pending.isFinished(); }));
        return pending.reply();
    }
    std::pair<uint, DBusMenuLayoutItem> layout(int parent = 0, int depth = -1, QStringList names = {}) {
        const QDBusMessage reply = ask("GetLayout", {parent, depth, names});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        return {reply.arguments().value(0).toUInt(), qdbus_cast<DBusMenuLayoutItem>(reply.arguments().value(1))};
    }

    DBusMenuNode root;
    int shown = 0;
    int reads = 0;  // of the layout
    std::vector<int> activated;
    std::unique_ptr<DBusMenuExporter> exporter;
};

}  // namespace

// What a host draws: labels as written (an underscore is not a mnemonic),
// separators, check marks, a submenu with its items, shortcuts, disabled items.
TEST_F(DBusMenuExporterTest, AHostReadsTheWholeMenu) {
    const auto [revision, menu] = layout();
    EXPECT_GT(revision, 0u);
    EXPECT_EQ(menu.id, 0);
    ASSERT_EQ(menu.children.size(), 5);
    const DBusMenuLayoutItem& show = menu.children[0];
    EXPECT_EQ(show.id, 1);
    EXPECT_EQ(show.properties.value("label").toString(), "Show__corner");
    EXPECT_EQ(show.properties.value("toggle-type").toString(), "checkmark");
    EXPECT_EQ(show.properties.value("toggle-state").toInt(), 1);
    EXPECT_EQ(menu.children[1].properties.value("type").toString(), "separator");
    const DBusMenuLayoutItem& cards = menu.children[2];
    EXPECT_EQ(cards.properties.value("children-display").toString(), "submenu");
    ASSERT_EQ(cards.children.size(), 1);
    EXPECT_EQ(cards.children[0].properties.value("label").toString(), "Media");
    EXPECT_EQ(cards.children[0].properties.value("toggle-state").toInt(), 0);
    const auto shortcut = qdbus_cast<QList<QStringList>>(menu.children[3].properties.value("shortcut"));
    EXPECT_EQ(shortcut, (QList<QStringList>{{"Control", "Q"}}));
    EXPECT_FALSE(menu.children[4].properties.value("enabled", true).toBool());

    // A part of it, to a depth, with the properties asked for.
    const auto [sameRevision, submenu] = layout(3, 0, {"label"});
    EXPECT_EQ(sameRevision, revision);
    EXPECT_EQ(submenu.id, 3);
    EXPECT_TRUE(submenu.children.isEmpty());
    EXPECT_EQ(submenu.properties.keys(), QStringList{"label"});
}

// A host that reads the menu a level at a time (KDE's panel) or one item's
// properties still learns which items open a submenu, at every cut.
TEST_F(DBusMenuExporterTest, ASubmenuIsToldAtAnyDepth) {
    struct Case {
        const char* what;
        int parent;
        int depth;
    };
    for (const Case& c : {Case{"the menu, one level", 0, 1}, Case{"the submenu item alone", 3, 0},
                          Case{"the menu, the submenu's level", 0, 2}, Case{"the whole menu", 0, -1}}) {
        const auto [revision, node] = layout(c.parent, c.depth);
        const DBusMenuLayoutItem* cards = &node;
        if (c.parent == 0) {
            ASSERT_EQ(node.children.size(), 5) << c.what;
            cards = &node.children[2];
        }
        EXPECT_EQ(cards->id, 3) << c.what;
        EXPECT_EQ(cards->properties.value("children-display").toString(), "submenu") << c.what;
        EXPECT_EQ(cards->children.size(), (c.parent == 0 ? c.depth - 1 : c.depth) != 0 ? 1 : 0) << c.what;
    }
    const QDBusMessage property = ask("GetProperty", {3, QString("children-display")});
    ASSERT_EQ(property.type(), QDBusMessage::ReplyMessage) << property.errorMessage().toStdString();
    EXPECT_EQ(property.arguments().value(0).value<QDBusVariant>().variant(), QVariant("submenu"));
    const QDBusMessage group = ask("GetGroupProperties", {QVariant::fromValue(QList<int>{3}), QStringList()});
    const auto items = qdbus_cast<DBusMenuItemPropertiesList>(group.arguments().value(0));
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].properties.value("children-display").toString(), "submenu");
}

// KDE's panel reads the menu a level at a time, and a submenu's items only
// as the submenu opens, which then shows empty (so not at all) at its first
// opening. After the answer that cuts a submenu off, the submenu is
// announced as changed, so the panel's importer reads its items before the
// first hover: then AboutToShow finds them there. A read that cuts nothing
// announces nothing.
TEST_F(DBusMenuExporterTest, ASubmenuCutOffIsAnnouncedAfterTheAnswer) {
    std::vector<QString> heard;  // replies and signals in the order the host gets them
    SignalLog log;
    ASSERT_TRUE(server().connect(client->baseService(), "/MenuBar", "com.canonical.dbusmenu", "LayoutUpdated", &log,
                                 SLOT(received(QDBusMessage))));
    const auto askInOrder = [&](const QString& method, const QVariantList& arguments) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(client->baseService(), "/MenuBar", "com.canonical.dbusmenu", method);
        call.setArguments(arguments);
        auto* watcher = new QDBusPendingCallWatcher(server().asyncCall(call));
        QDBusMessage reply;
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [&, method](QDBusPendingCallWatcher* done) {
            heard.push_back(QString::number(log.messages.size()) + " signals, then " + method);
            reply = done->reply();
            done->deleteLater();
        });
        EXPECT_TRUE(spinUntil([&] { return reply.type() != QDBusMessage::InvalidMessage; }));
        return reply;
    };

    const QDBusMessage top = askInOrder("GetLayout", {0, 1, QStringList()});
    const auto menu = qdbus_cast<DBusMenuLayoutItem>(top.arguments().value(1));
    ASSERT_EQ(menu.children.size(), 5);
    EXPECT_EQ(menu.children[2].properties.value("children-display").toString(), "submenu");
    EXPECT_TRUE(menu.children[2].children.isEmpty());
    ASSERT_TRUE(spinUntil([&] { return !log.messages.empty(); }));
    EXPECT_EQ(heard, std::vector<QString>{"0 signals, then GetLayout"}) << "the answer first";
    spinUntil([] { return false; }, 50);
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0].arguments().value(0).toUInt(), top.arguments().value(0).toUInt()) << "same revision";
    EXPECT_EQ(log.messages[0].arguments().value(1).toInt(), 3) << "the submenu's id";

    // The importer reads the announced submenu, then the user hovers it.
    const auto submenu =
        qdbus_cast<DBusMenuLayoutItem>(askInOrder("GetLayout", {3, 1, QStringList()}).arguments().value(1));
    ASSERT_EQ(submenu.children.size(), 1);
    EXPECT_EQ(submenu.children[0].properties.value("label").toString(), "Media");
    EXPECT_FALSE(askInOrder("AboutToShow", {3}).arguments().value(0).toBool()) << "nothing changed: no read again";

    // Reads that cut nothing: the whole menu, the submenu's own level, one
    // item; and the same cut again in the same revision, as a host that
    // reads from the top on every announcement would (told once).
    log.messages.clear();
    layout(0, -1);
    layout(0, 2);
    layout(3, 0);
    layout(3, 1);
    layout(0, 1);
    spinUntil([] { return false; }, 50);
    EXPECT_TRUE(log.messages.empty());

    // A new revision is announced anew.
    root.children[0].checked = false;
    exporter->menuChanged();
    ASSERT_TRUE(spinUntil([&] { return !log.messages.empty(); }));
    log.messages.clear();
    layout(0, 1);
    ASSERT_TRUE(spinUntil([&] { return !log.messages.empty(); }));
    EXPECT_EQ(log.messages[0].arguments().value(1).toInt(), 3);
}

// A menu that changes as it is about to show gets a new revision, and hosts
// that read it are told; one that does not change keeps its revision.
TEST_F(DBusMenuExporterTest, ANewRevisionWhenTheMenuChanges) {
    const uint first = layout().first;
    std::vector<uint> told;
    QObject::connect(exporter.get(), &DBusMenuExporter::layoutUpdated,
                     [&](uint revision, int) { told.push_back(revision); });
    EXPECT_FALSE(ask("AboutToShow", {0}).arguments().value(0).toBool());
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(told.empty());

    root.children[0].checked = false;
    EXPECT_TRUE(ask("AboutToShow", {0}).arguments().value(0).toBool());
    EXPECT_EQ(told, std::vector<uint>{first + 1});
    EXPECT_EQ(layout().first, first + 1);

    // Changes told of in one turn of the loop come as one revision.
    root.children[3].label = "Quit Perchlight";
    exporter->menuChanged();
    root.children[3].enabled = false;
    exporter->menuChanged();
    ASSERT_TRUE(spinUntil([&] { return told.size() == 2; }));
    EXPECT_EQ(told.back(), first + 2);
}

// A click reaches the menu's owner once the host has its answer; clicks on
// what cannot be clicked, and on ids the menu does not have, do nothing.
TEST_F(DBusMenuExporterTest, ClicksComeBackByIdAfterTheAnswer) {
    const QDBusVariant none(QVariant(0));
    const QDBusMessage clicked = ask("Event", {1, QString("clicked"), QVariant::fromValue(none), 0u});
    EXPECT_EQ(clicked.type(), QDBusMessage::ReplyMessage);
    ASSERT_TRUE(spinUntil([&] { return !activated.empty(); }));
    EXPECT_EQ(activated, std::vector<int>{1});

    struct Case {
        int id;
        const char* what;
        bool error;
    };
    for (const Case& c : {Case{2, "a separator", false}, Case{3, "a submenu", false}, Case{6, "a disabled item", false},
                          Case{99, "an unknown id", true}}) {
        const QDBusMessage reply = ask("Event", {c.id, QString("clicked"), QVariant::fromValue(none), 0u});
        EXPECT_EQ(reply.type() == QDBusMessage::ErrorMessage, c.error) << c.what;
    }
    spinUntil([] { return false; }, 50);
    EXPECT_EQ(activated, std::vector<int>{1});

    // A group of events: the unknown ids are named back.
    QDBusMessage group =
        QDBusMessage::createMethodCall(client->baseService(), "/MenuBar", "com.canonical.dbusmenu", "EventGroup");
    group << QVariant::fromValue(DBusMenuEventList{{4, "clicked", none, 0}, {77, "clicked", none, 0}});
    QDBusPendingCall pending = server().asyncCall(group);
    ASSERT_TRUE(spinUntil([&] { return pending.isFinished(); }));
    EXPECT_EQ(qdbus_cast<QList<int>>(pending.reply().arguments().value(0)), QList<int>{77});
    ASSERT_TRUE(spinUntil([&] { return activated.size() == 2; }));
    EXPECT_EQ(activated.back(), 4);

    EXPECT_EQ(ask("GetLayout", {42, -1, QStringList()}).type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(ask("GetProperty", {5, QString("label")}).arguments().value(0).value<QDBusVariant>().variant(),
              QVariant("Quit"));
}

// A request about many items reads the menu once, whatever a host sends:
// a group of ids, a group of menus about to show, a burst of "opened".
TEST_F(DBusMenuExporterTest, ARequestAboutManyItemsReadsTheMenuOnce) {
    QList<int> many;
    for (int id = 0; id < 5000; ++id) many.push_back(id % 8);
    reads = 0;
    const QDBusMessage properties = ask("GetGroupProperties", {QVariant::fromValue(many), QStringList{"label"}});
    ASSERT_EQ(properties.type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(qdbus_cast<DBusMenuItemPropertiesList>(properties.arguments().value(0)).size(),
              5000 / 8 * 7);  // all but the unknown id 7
    EXPECT_EQ(reads, 1);

    reads = 0;
    const QDBusMessage shownGroup = ask("AboutToShowGroup", {QVariant::fromValue(QList<int>{0, 3, 99})});
    ASSERT_EQ(shownGroup.type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(qdbus_cast<QList<int>>(shownGroup.arguments().value(1)), QList<int>{99});
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(reads, 1);

    reads = 0;
    const QDBusVariant none(QVariant(0));
    DBusMenuEventList opened;
    for (int i = 0; i < 1000; ++i) opened.push_back({0, "opened", none, 0});
    QDBusMessage group =
        QDBusMessage::createMethodCall(client->baseService(), "/MenuBar", "com.canonical.dbusmenu", "EventGroup");
    group << QVariant::fromValue(opened);
    QDBusPendingCall pending = server().asyncCall(group);
    ASSERT_TRUE(spinUntil([&] { return pending.isFinished(); }));
    spinUntil([] { return false; }, 50);
    EXPECT_EQ(reads, 1);
}

// A host that reads only the shape of a new revision keeps the labels and
// marks it had for the ids it knows: it is told, on the bus, which of them
// changed and which properties went back to their defaults.
TEST_F(DBusMenuExporterTest, HostsAreToldWhichKnownItemsChanged) {
    SignalLog log;
    ASSERT_TRUE(server().connect(client->baseService(), "/MenuBar", "com.canonical.dbusmenu", "ItemsPropertiesUpdated",
                                 &log, SLOT(received(QDBusMessage))));
    ASSERT_TRUE(server().connect(client->baseService(), "/MenuBar", "com.canonical.dbusmenu", "LayoutUpdated", &log,
                                 SLOT(received(QDBusMessage))));
    layout();

    struct Case {
        const char* what;
        std::function<void(DBusMenuNode&)> change;
        QList<QPair<int, QVariantMap>> updated;
        QList<QPair<int, QStringList>> removed;
    };
    const std::vector<Case> cases = {
        {"a check mark taken off",
         [](DBusMenuNode& m) { m.children[0].checked = false; },
         {{1, {{"toggle-state", 0}}}},
         {}},
        {"a submenu item relabelled and checked",
         [](DBusMenuNode& m) {
             m.children[2].children[0].label = "Pomo_doro";
             m.children[2].children[0].checked = true;
         },
         {{4, {{"label", "Pomo__doro"}, {"toggle-state", 1}}}},
         {}},
        {"a disabled item enabled", [](DBusMenuNode& m) { m.children[4].enabled = true; }, {}, {{6, {"enabled"}}}},
        {"an item disabled, its shortcut gone",
         [](DBusMenuNode& m) {
             m.children[3].enabled = false;
             m.children[3].shortcut.clear();
         },
         {{5, {{"enabled", false}}}},
         {{5, {"shortcut"}}}},
        {"a check mark no more",
         [](DBusMenuNode& m) { m.children[0].checkable = false; },
         {},
         {{1, {"toggle-state", "toggle-type"}}}},
        {"only a new item",
         [](DBusMenuNode& m) {
             m.children.push_back({7, "About", false, true, false, false, {}, {}});
         },
         {},
         {}},
    };
    for (const Case& c : cases) {
        log.messages.clear();
        c.change(root);
        EXPECT_TRUE(ask("AboutToShow", {0}).arguments().value(0).toBool()) << c.what;
        ASSERT_TRUE(spinUntil([&] {
            return !log.messages.empty() && log.messages.back().member() == QLatin1String("LayoutUpdated");
        })) << c.what;
        const bool told = c.updated.size() + c.removed.size() > 0;
        ASSERT_EQ(log.messages.size(), told ? 2u : 1u) << c.what;
        if (!told) continue;
        // Before the new revision, so that a host reading it has them already.
        const QDBusMessage& signal = log.messages.front();
        ASSERT_EQ(signal.member(), QLatin1String("ItemsPropertiesUpdated")) << c.what;
        EXPECT_EQ(signal.signature(), QLatin1String("a(ia{sv})a(ias)")) << c.what;
        QList<QPair<int, QVariantMap>> updated;
        for (const DBusMenuItemProperties& item : qdbus_cast<DBusMenuItemPropertiesList>(signal.arguments().value(0)))
            updated.push_back({item.id, item.properties});
        QList<QPair<int, QStringList>> removed;
        for (const DBusMenuItemPropertyNames& item :
             qdbus_cast<DBusMenuItemPropertyNamesList>(signal.arguments().value(1))) {
            QStringList names = item.names;
            names.sort();
            removed.push_back({item.id, names});
        }
        EXPECT_EQ(updated, c.updated) << c.what;
        EXPECT_EQ(removed, c.removed) << c.what;
    }

    // Nothing changed, nothing said.
    log.messages.clear();
    EXPECT_FALSE(ask("AboutToShow", {0}).arguments().value(0).toBool());
    spinUntil([] { return false; }, 50);
    EXPECT_TRUE(log.messages.empty());
}

#include "dbus_menu_exporter_test.moc"
