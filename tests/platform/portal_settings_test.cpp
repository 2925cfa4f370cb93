#include <atomic>
#include <map>
#include <memory>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QMutex>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/child_process.h"
#include "platform/color_scheme.h"
#include "platform/motion_preference.h"
#include "platform/portal_settings.h"
#include "event_loop.h"
#include "private_bus_test.h"

using namespace perchlight;

// A stand-in for the desktop portal's settings, answering from its own
// thread as a separate process would. It can play an older portal without
// ReadOne (only Read, whose value comes wrapped once more), and can hold its
// answers back to stand for a portal that is slow to answer.
class FakePortalSettings : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    void set(const QString& group, const QString& key, const QVariant& value) {
        QMutexLocker lock(&mutex_);
        values_[{group, key}] = value;
    }
    std::atomic<bool> hasReadOne{true};

public slots:
    QDBusVariant ReadOne(const QString& group, const QString& key) {
        if (!hasReadOne) {
            sendErrorReply(QDBusError::UnknownMethod, QStringLiteral("No such method ReadOne"));
            return {};
        }
        return QDBusVariant(value(group, key));
    }
    QDBusVariant Read(const QString& group, const QString& key) {
        return QDBusVariant(QVariant::fromValue(QDBusVariant(value(group, key))));
    }

private:
    QVariant value(const QString& group, const QString& key) {
        QMutexLocker lock(&mutex_);
        const auto found = values_.find({group, key});
        if (found != values_.end()) return found->second;
        sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("no such key"));
        return {};
    }

    QMutex mutex_;
    std::map<std::pair<QString, QString>, QVariant> values_;
};

namespace {

const QString appearance = QStringLiteral("org.freedesktop.appearance");
const QString gnome = QStringLiteral("org.gnome.desktop.interface");
const QString kde = QStringLiteral("org.kde.kdeglobals.KDE");

class PortalSettingsTest : public PrivateBusTest {
protected:
    PortalSettingsTest() : PrivateBusTest("portal") {}

    void startPortal() {
        startAnswering({&portal});
        ASSERT_TRUE(server().registerObject(portal::path, &portal, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(server().registerService(portal::service));
    }

    void announce(const QString& group, const QString& key, const QVariant& value) {
        portal.set(group, key, value);
        QDBusMessage signal =
            QDBusMessage::createSignal(portal::path, portal::settingsInterface, QStringLiteral("SettingChanged"));
        signal << group << key << QVariant::fromValue(QDBusVariant(value));
        server().send(signal);
    }

    FakePortalSettings portal;
};

}  // namespace

TEST(ColorSchemeTest, UnwrapsPortalValues) {
    EXPECT_TRUE(colorSchemeIsDark(QVariant(1u)));
    EXPECT_FALSE(colorSchemeIsDark(QVariant(2u)));
    EXPECT_FALSE(colorSchemeIsDark(QVariant(0u)));
    EXPECT_TRUE(colorSchemeIsDark(QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(1u))))));
    EXPECT_FALSE(colorSchemeIsDark(QVariant(QString("dark"))));
}

// Nothing blocks the start: before the portal's first answer, which only
// the event loop delivers, the desktop reads as light.
TEST_F(PortalSettingsTest, ThePortalRunningBeforeTheAppTurnsTheSchemeDark) {
    portal.set(appearance, "color-scheme", 1u);
    startPortal();
    PortalColorScheme scheme(*client);
    EXPECT_FALSE(scheme.prefersDark());
    EXPECT_TRUE(spinUntil([&] { return scheme.prefersDark(); }));
}

// The follower reads at once and subscribes at the event loop's first
// turn: a change announced in between is still seen, by the read that
// follows the subscription.
TEST_F(PortalSettingsTest, AChangeBeforeTheSubscriptionIsStillSeen) {
    portal.set(appearance, "color-scheme", 2u);
    startPortal();
    PortalColorScheme scheme(*client);
    announce(appearance, "color-scheme", 1u);
    EXPECT_TRUE(spinUntil([&] { return scheme.prefersDark(); }));
    spinUntil([] { return false; }, 200);
    EXPECT_TRUE(scheme.prefersDark()) << "an earlier read's answer came after the change";
}

TEST_F(PortalSettingsTest, AnOlderPortalWithOnlyReadIsReadToo) {
    portal.hasReadOne = false;
    portal.set(appearance, "color-scheme", 1u);
    startPortal();
    PortalColorScheme scheme(*client);
    EXPECT_TRUE(spinUntil([&] { return scheme.prefersDark(); }));
}

// At login the desktop often starts its portal after the app; a portal that
// restarts is read again.
TEST_F(PortalSettingsTest, APortalStartingAfterTheAppIsReadWhenItAppears) {
    PortalColorScheme scheme(*client);
    std::vector<bool> changes;
    QObject::connect(&scheme, &DesktopColorScheme::prefersDarkChanged, [&](bool dark) { changes.push_back(dark); });
    spinUntil([] { return false; }, 300);  // the first read finds no portal
    EXPECT_FALSE(scheme.prefersDark());

    portal.set(appearance, "color-scheme", 1u);
    startPortal();
    ASSERT_TRUE(spinUntil([&] { return scheme.prefersDark(); }));

    ASSERT_TRUE(server().unregisterService(portal::service));
    portal.set(appearance, "color-scheme", 2u);
    ASSERT_TRUE(server().registerService(portal::service));
    ASSERT_TRUE(spinUntil([&] { return !scheme.prefersDark(); }));
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

// A portal started by the app's own read answers before its desktop's
// backend runs, with the default, and announces nothing once the backend
// is up: the backend's arrival is a reason to read again.
TEST_F(PortalSettingsTest, ABackendAppearingLaterIsReadThrough) {
    portal.set(appearance, "color-scheme", 0u);
    startPortal();
    PortalColorScheme scheme(*client);
    spinUntil([] { return false; }, 200);
    ASSERT_FALSE(scheme.prefersDark());

    portal.set(appearance, "color-scheme", 1u);
    QDBusConnection backend = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), "portal-backend");
    ASSERT_TRUE(backend.registerService("org.freedesktop.impl.portal.desktop.gnome"));
    EXPECT_TRUE(spinUntil([&] { return scheme.prefersDark(); }));
    QDBusConnection::disconnectFromBus("portal-backend");
}

TEST_F(PortalSettingsTest, TheSchemeFollowsTheDesktopsChanges) {
    portal.set(appearance, "color-scheme", 0u);
    startPortal();
    PortalColorScheme scheme(*client);
    std::vector<bool> changes;
    QObject::connect(&scheme, &DesktopColorScheme::prefersDarkChanged, [&](bool dark) { changes.push_back(dark); });
    spinUntil([] { return false; }, 200);
    announce(gnome, "color-scheme", 1u);  // another group's key of the same name
    announce(appearance, "color-scheme", 1u);
    announce(appearance, "color-scheme", 2u);
    ASSERT_TRUE(spinUntil([&] { return changes.size() == 2; }));
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

// At the app's start nothing in the process has used the D-Bus variant type
// yet; a subscription must not depend on it, or the desktop's changes go
// unheard (and the first read with them). The test runs itself again alone
// in a fresh process, where the scheme subscribes before anything else.
TEST(PortalSettingsFreshProcess, TheFirstSubscriptionInAProcessHearsChanges) {
    const char* inner = "PERCHLIGHT_PORTAL_FRESH_PROCESS";
    if (!qEnvironmentVariableIsSet(inner)) {
        SpawnOptions options;
        options.executable = "/proc/self/exe";
        options.arguments = {"--gtest_filter=PortalSettingsFreshProcess.*"};
        std::vector<std::string> environment;
        for (char** variable = environ; *variable; ++variable) environment.emplace_back(*variable);
        environment.push_back(std::string(inner) + "=1");
        options.environment = environment;
        options.sharesStandardError = true;
        auto child = ChildProcess::spawn(options);
        ASSERT_NE(child, nullptr);
        std::string output;
        while (child->readSome(output, nullptr, 30000) == ChildProcess::ReadResult::data) {}
        const std::optional<int> status = child->waitFor(30000);
        ASSERT_TRUE(status.has_value());
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << output;
        EXPECT_EQ(output.find("[  SKIPPED ]"), std::string::npos) << output;
        return;
    }
    ensureCoreApplication();
    PrivateSessionBus bus;
    if (bus.address().empty()) GTEST_SKIP() << "dbus-daemon is not available";
    const QString address = QString::fromStdString(bus.address());
    QDBusConnection client = QDBusConnection::connectToBus(address, "fresh-client");
    PortalColorScheme scheme(client);

    QDBusConnection server = QDBusConnection::connectToBus(address, "fresh-server");
    ASSERT_TRUE(server.registerService(portal::service));
    spinUntil([] { return false; }, 200);  // the reads find no object: nothing changes
    QDBusMessage signal =
        QDBusMessage::createSignal(portal::path, portal::settingsInterface, QStringLiteral("SettingChanged"));
    signal << appearance << QStringLiteral("color-scheme") << QVariant::fromValue(QDBusVariant(1u));
    server.send(signal);
    EXPECT_TRUE(spinUntil([&] { return scheme.prefersDark(); }));
}

TEST(MotionSettingReduces, ReadsGnomeAndKdeSwitchesOnly) {
    struct Case {
        QString group;
        QString key;
        QVariant value;
        std::optional<bool> reduces;
    };
    const Case cases[] = {
        {gnome, "enable-animations", false, true},
        {gnome, "enable-animations", true, false},
        {gnome, "enable-animations", QVariant::fromValue(QDBusVariant(false)), true},  // as Read() wraps it
        {gnome, "enable-animations", QString("false"), std::nullopt},  // not a switch
        {kde, "AnimationDurationFactor", 0.0, true},
        {kde, "AnimationDurationFactor", 0.5, false},
        {kde, "AnimationDurationFactor", QString("fast"), std::nullopt},
        {gnome, "color-scheme", false, std::nullopt},
        {appearance, "enable-animations", false, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(motionSettingReduces(c.group, c.key, c.value), c.reduces)
            << c.group.toStdString() << " " << c.key.toStdString();
    }
}

TEST_F(PortalSettingsTest, MotionFollowsGnomesAnimationSwitch) {
    portal.set(gnome, "enable-animations", false);
    portal.set(kde, "AnimationDurationFactor", 1.0);  // GNOME's switch wins where both answer
    startPortal();
    PortalMotionPreference preference(*client);
    ASSERT_TRUE(spinUntil([&] { return preference.reducesMotion(); }));

    std::vector<bool> changes;
    QObject::connect(&preference, &DesktopMotionPreference::reducesMotionChanged,
                     [&](bool reduce) { changes.push_back(reduce); });
    announce(gnome, "enable-animations", true);
    ASSERT_TRUE(spinUntil([&] { return !changes.empty(); }));
    EXPECT_FALSE(preference.reducesMotion());
    // Other settings change nothing.
    announce(appearance, "color-scheme", 1u);
    announce(gnome, "enable-animations", false);
    ASSERT_TRUE(spinUntil([&] { return changes.size() == 2; }));
    EXPECT_EQ(changes, (std::vector<bool>{false, true}));
}

TEST_F(PortalSettingsTest, MotionFallsBackToKdeAndWithoutAPortalKeepsMotion) {
    {
        PortalMotionPreference none(*client);  // nothing answers on this bus yet
        spinUntil([] { return false; }, 200);
        EXPECT_FALSE(none.reducesMotion());
    }
    portal.set(kde, "AnimationDurationFactor", 0.0);
    startPortal();
    PortalMotionPreference preference(*client);
    EXPECT_TRUE(spinUntil([&] { return preference.reducesMotion(); }));
}

#include "portal_settings_test.moc"
