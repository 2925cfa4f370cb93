/*
 * Puts a scripted media player on a test's message bus. One state object holds the property values
 * that a test sets and the log of calls that arrive, and two adaptors attached to it expose the
 * MPRIS root and player interfaces. A property read takes the state's value at that moment, while
 * a method call only adds text to the log. Editing the state sends nothing, so a test changes
 * fields first and then announces their keys.
 */
#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QStringList>
#include <QVariantMap>

namespace media_test {

// The state and the calls of one fake MPRIS player.
class FakePlayerState : public QObject {
    Q_OBJECT

public:
    QString identity = QStringLiteral("Fake Player");
    QString desktopEntry = QStringLiteral("fake-player");
    QString playbackStatus = QStringLiteral("Playing");
    double rate = 1.0;
    QVariantMap metadata;
    // In microseconds, as MPRIS defines Position.
    qlonglong position = 0;
    bool canSeek = true;
    bool canControl = true;
    QStringList calls;  // "PlayPause", "SetPosition /path 42", "Seek -5" ...
};

// Attached to the state as a child object, which is how Qt finds the adaptors to export along with
// a registered object.
class FakeMprisRoot : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(bool CanQuit READ canQuit)

public:
    explicit FakeMprisRoot(FakePlayerState* state) : QDBusAbstractAdaptor(state), state_(state) {}
    QString identity() const { return state_->identity; }
    QString desktopEntry() const { return state_->desktopEntry; }
    bool canQuit() const { return false; }

private:
    FakePlayerState* state_;
};

class FakeMprisPlayer : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(double Rate READ rate)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(bool CanSeek READ canSeek)
    Q_PROPERTY(bool CanControl READ canControl)

public:
    explicit FakeMprisPlayer(FakePlayerState* state) : QDBusAbstractAdaptor(state), state_(state) {}
    QString playbackStatus() const { return state_->playbackStatus; }
    double rate() const { return state_->rate; }
    QVariantMap metadata() const { return state_->metadata; }
    qlonglong position() const { return state_->position; }
    bool canSeek() const { return state_->canSeek; }
    bool canControl() const { return state_->canControl; }

public slots:
    // Leaves playbackStatus as it is, so a test decides whether and when the player reacts.
    void PlayPause() { state_->calls << QStringLiteral("PlayPause"); }
    void Next() { state_->calls << QStringLiteral("Next"); }
    void Previous() { state_->calls << QStringLiteral("Previous"); }
    // The track is logged but not compared with the metadata, and state_->position stays put. A
    // D-Bus path cannot contain a percent sign, so the second arg() cannot hit the inserted path.
    void SetPosition(const QDBusObjectPath& track, qlonglong position) {
        state_->calls << QStringLiteral("SetPosition %1 %2").arg(track.path()).arg(position);
    }
    void Seek(qlonglong offset) { state_->calls << QStringLiteral("Seek %1").arg(offset); }

signals:
    void Seeked(qlonglong position);

private:
    FakePlayerState* state_;
};

// One player on its own connection to the test's bus.
class FakeMprisService {
public:
    FakeMprisService(const QString& address, const QString& connectionName)
        : bus_(QDBusConnection::connectToBus(address, connectionName)), name_(connectionName) {
        // Both adaptors must hang on the state before registerObject(), whose default options
        // export an object's adaptors.
        root_ = new FakeMprisRoot(&state);
        player_ = new FakeMprisPlayer(&state);
        bus_.registerObject(QStringLiteral("/org/mpris/MediaPlayer2"), &state);
    }
    // Qt closes the connection once its last reference is gone; bus_, destroyed right after this
    // body, holds one.
    ~FakeMprisService() { QDBusConnection::disconnectFromBus(name_); }

    bool claim(const QString& busName) { return bus_.registerService(busName); }
    bool release(const QString& busName) { return bus_.unregisterService(busName); }
    bool connected() const { return bus_.isConnected(); }

    // Announces changed player properties the way MPRIS players do.
    void announce(const QStringList& keys) {
        QVariantMap changed;
        // Reads through the Q_PROPERTY declarations, so a key must be spelled as there, such as
        // "Rate". "Identity" belongs to the root adaptor and would give an invalid value here.
        for (const QString& key : keys) changed.insert(key, player_->property(key.toUtf8().constData()));
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/mpris/MediaPlayer2"),
                                                         QStringLiteral("org.freedesktop.DBus.Properties"),
                                                         QStringLiteral("PropertiesChanged"));
        // The last argument lists properties invalidated without a value; it is empty because the
        // values are sent along.
        signal << QStringLiteral("org.mpris.MediaPlayer2.Player") << changed << QStringList();
        bus_.send(signal);
    }
    void seeked(qlonglong position) {
        // Stored before the signal goes out, so a client that reads Position in response gets the
        // same number.
        state.position = position;
        QDBusMessage signal =
            QDBusMessage::createSignal(QStringLiteral("/org/mpris/MediaPlayer2"),
                                       QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("Seeked"));
        signal << position;
        bus_.send(signal);
    }

    // Declared before bus_, so it is destroyed after it.
    FakePlayerState state;

private:
    QDBusConnection bus_;
    QString name_;
    // Owned by the state as child objects; never delete them here.
    FakeMprisRoot* root_ = nullptr;
    FakeMprisPlayer* player_ = nullptr;
};

}  // namespace media_test
