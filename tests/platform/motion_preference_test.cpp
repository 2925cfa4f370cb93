/*
 * Checks which desktop settings count as a wish for less motion, first through the plain function
 * that judges one setting, then through the preference that reads a fake portal on a private bus.
 * Values stored before the preference is built are what it starts from. Later changes go through
 * announce(), which stores and signals them, and are seen once the test spins the event loop.
 */
#include <map>
#include <memory>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QMutex>

#include "platform/motion_preference.h"
#include "platform/portal_settings.h"
#include "event_loop.h"
#include "private_bus_test.h"

using namespace perchlight;

// A stand-in for the desktop portal's settings. It answers from its own
// thread, since the preference reads the portal with blocking calls.
class FakePortalSettings : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // Stores without signalling, for values that should be there from the start.
    void set(const QString& group, const QString& key, const QVariant& value) {
        QMutexLocker lock(&mutex_);
        values_[{group, key}] = value;
    }

public slots:
    QDBusVariant ReadOne(const QString& group, const QString& key) {
        QMutexLocker lock(&mutex_);
        const auto found = values_.find({group, key});
        // A missing key is an error reply, not an empty value. This is what a reader meets for
        // GNOME's switch when only KDE's is stored.
        if (found == values_.end()) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("no such key"));
            return {};
        }
        return QDBusVariant(found->second);
    }

private:
    // Guards `values_`, which the test's thread writes while the answering thread reads.
    QMutex mutex_;
    std::map<std::pair<QString, QString>, QVariant> values_;
};

namespace {

class PortalMotionPreferenceTest : public PrivateBusTest {
protected:
    PortalMotionPreferenceTest() : PrivateBusTest("motion") {}

    void startPortal() {
        startAnswering({&portal});
        ASSERT_TRUE(server().registerObject(portal::path, &portal, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(server().registerService(portal::service));
    }

    // The value is stored before the signal goes out, so a read made in response to the signal
    // finds the same value.
    void announce(const QString& group, const QString& key, const QVariant& value) {
        portal.set(group, key, value);
        QDBusMessage signal =
            QDBusMessage::createSignal(portal::path, portal::settingsInterface, QStringLiteral("SettingChanged"));
        // The extra wrapping sends the value as a D-Bus variant. A bare QVariant would go out as
        // its inner type, such as a plain boolean, and change the signal's signature.
        signal << group << key << QVariant::fromValue(QDBusVariant(value));
        server().send(signal);
    }

    FakePortalSettings portal;
};

}  // namespace

TEST(MotionSettingReduces, ReadsGnomeAndKdeSwitchesOnly) {
    const QString gnome = "org.gnome.desktop.interface";
    const QString kde = "org.kde.kdeglobals.KDE";
    struct Case {
        QString group;
        QString key;
        QVariant value;
        // No value means the setting says nothing about motion, which differs from false, where it
        // asks for motion to stay.
        std::optional<bool> reduces;
    };
    // The two switches run opposite ways to the result: animations off (false) and a duration
    // factor of 0.0 both give true, while 0.5 only shortens animations and gives false. A value of
    // the wrong type is not converted, and the right key in the wrong group does not count.
    const Case cases[] = {
        {gnome, "enable-animations", false, true},
        {gnome, "enable-animations", true, false},
        {gnome, "enable-animations", QVariant::fromValue(QDBusVariant(false)), true},  // as Read() wraps it
        {gnome, "enable-animations", QString("false"), std::nullopt},                   // not a switch
        {kde, "AnimationDurationFactor", 0.0, true},
        {kde, "AnimationDurationFactor", 0.5, false},
        {kde, "AnimationDurationFactor", QString("fast"), std::nullopt},
        {gnome, "color-scheme", false, std::nullopt},
        {"org.freedesktop.appearance", "enable-animations", false, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(motionSettingReduces(c.group, c.key, c.value), c.reduces)
            << c.group.toStdString() << " " << c.key.toStdString();
    }
}

TEST_F(PortalMotionPreferenceTest, FollowsGnomesAnimationSwitch) {
    portal.set("org.gnome.desktop.interface", "enable-animations", false);
    startPortal();
    PortalMotionPreference preference(*client);
    // Checked without spinning, so the stored value must be known as soon as the preference
    // exists.
    EXPECT_TRUE(preference.reducesMotion());

    std::vector<bool> changes;
    QObject::connect(&preference, &DesktopMotionPreference::reducesMotionChanged,
                     [&](bool reduce) { changes.push_back(reduce); });
    announce("org.gnome.desktop.interface", "enable-animations", true);
    ASSERT_TRUE(spinUntil([&] { return !changes.empty(); }));
    EXPECT_FALSE(preference.reducesMotion());
    // Other settings change nothing.
    announce("org.freedesktop.appearance", "color-scheme", 1u);
    // Sent on the same connection after the colour scheme, so that signal has been dealt with by
    // the time this change is seen.
    announce("org.gnome.desktop.interface", "enable-animations", false);
    ASSERT_TRUE(spinUntil([&] { return changes.size() == 2; }));
    // Each entry is the new state: animations on gives false, off again gives true.
    EXPECT_EQ(changes, (std::vector<bool>{false, true}));
}

TEST_F(PortalMotionPreferenceTest, FallsBackToKdeAndWithoutAPortalKeepsMotion) {
    {
        PortalMotionPreference none(*client);  // nothing answers on this bus yet
        EXPECT_FALSE(none.reducesMotion());
    }
    // Only KDE's key is stored, so GNOME's is answered with an error and the 0.0 here must decide.
    portal.set("org.kde.kdeglobals.KDE", "AnimationDurationFactor", 0.0);
    startPortal();
    PortalMotionPreference preference(*client);
    EXPECT_TRUE(preference.reducesMotion());
}

#include "motion_preference_test.moc"
