/*
 * Carries out one command on one player with blocking calls and reports the result as an exit
 * status. Both entry points first search the session bus for the name that matches the process and
 * bundle, then call the player's own method. A seek also asks whether seeking is possible and
 * whether the expected track is still current before it moves anything. No state is kept between
 * commands, so the bus is asked afresh each time.
 */
#include "player_command.h"

#include <cmath>
#include <optional>

#include <QDBusMessage>
#include <QDBusObjectPath>

#include "mpris_values.h"
#include "nowplaying_log.h"

namespace perchlight::nowplaying {

namespace {

// Each call is short so that a command ends well within the app's limit.
constexpr int callTimeoutMilliseconds = 2000;

// For questions whose failure the caller can handle, hence logged at debug level only. A reply may
// still carry no arguments, so callers check for an empty list before taking the first.
std::optional<QList<QVariant>> call(QDBusConnection& bus, QDBusMessage message) {
    const QDBusMessage reply = bus.call(message, QDBus::Block, callTimeoutMilliseconds);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        // Some questions may go unanswered (a player without a desktop entry):
        // the command's own call says when it fails.
        qCDebug(nowPlayingLog).noquote() << message.service() << message.member()
                                         << "failed:" << replyFailureText(reply);
        return std::nullopt;
    }
    return reply.arguments();
}

// Reads a single property and unwraps it. None means that the call failed or its reply was empty.
std::optional<QVariant> property(QDBusConnection& bus, const QString& name, const QString& interface,
                                 const QString& key) {
    QDBusMessage message = QDBusMessage::createMethodCall(name, mprisPath, propertiesInterface, QStringLiteral("Get"));
    message << interface << key;
    const auto arguments = call(bus, message);
    if (!arguments || arguments->isEmpty()) return std::nullopt;
    return plainValue(arguments->constFirst());
}

// The bus name of the player with this process and bundle identifier.
std::optional<QString> findPlayer(QDBusConnection& bus, const PlayerAddress& address) {
    const auto names =
        call(bus, QDBusMessage::createMethodCall(busService, busPath, busService, QStringLiteral("ListNames")));
    if (!names || names->isEmpty()) return std::nullopt;
    QStringList sorted = names->constFirst().toStringList();
    // Sorting makes the choice repeatable when several names match: the first in order wins.
    sorted.sort();
    const QString prefix = QString::fromLatin1(mprisPrefix.data(), static_cast<qsizetype>(mprisPrefix.size()));
    for (const QString& name : sorted) {
        if (!name.startsWith(prefix)) continue;
        QDBusMessage pidCall = QDBusMessage::createMethodCall(busService, busPath, busService,
                                                              QStringLiteral("GetConnectionUnixProcessID"));
        pidCall << name;
        const auto pid = call(bus, pidCall);
        // The process is compared first, so the desktop entry is asked only of names that belong
        // to the right one.
        if (!pid || pid->isEmpty() || static_cast<std::int64_t>(pid->constFirst().toUInt()) != address.processID)
            continue;
        QVariantMap root;
        if (const auto entry = property(bus, name, rootInterface, QStringLiteral("DesktopEntry")))
            root.insert(QStringLiteral("DesktopEntry"), *entry);
        // Uses the same rule as the monitor that writes the player ids. If the two differed, an id
        // from a record would no longer find its player. Without a desktop entry the map stays
        // empty and the bus name's suffix is compared.
        if (bundleIdentifier(root, name) == address.bundleIdentifier) return name;
    }
    return std::nullopt;
}

// Performs the actual action, so a failure here is a warning, unlike in call. True means that the
// player replied without an error, not that playback has changed already.
bool invoke(QDBusConnection& bus, const QString& name, const QString& method, const QList<QVariant>& arguments = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall(name, mprisPath, playerInterface, method);
    message.setArguments(arguments);
    const QDBusMessage reply = bus.call(message, QDBus::Block, callTimeoutMilliseconds);
    if (reply.type() == QDBusMessage::ReplyMessage) return true;
    qCWarning(nowPlayingLog).noquote() << name << method << "failed:" << replyFailureText(reply);
    return false;
}

}  // namespace

int sendCommand(QDBusConnection bus, const PlayerAddress& player, MediaCommand command) {
    const auto name = findPlayer(bus, player);
    if (!name) {
        qCWarning(nowPlayingLog).noquote() << "no player of process" << player.processID << "is on the session bus";
        return exitRefused;
    }
    QString method;
    switch (command) {
    case MediaCommand::togglePlayPause: method = QStringLiteral("PlayPause"); break;
    case MediaCommand::next: method = QStringLiteral("Next"); break;
    case MediaCommand::previous: method = QStringLiteral("Previous"); break;
    }
    return invoke(bus, *name, method) ? exitDone : exitRefused;
}

int seekPlayer(QDBusConnection bus, const PlayerAddress& player, double seconds, const std::string& trackID) {
    const auto name = findPlayer(bus, player);
    if (!name) {
        qCWarning(nowPlayingLog).noquote() << "no player of process" << player.processID << "is on the session bus";
        return exitRefused;
    }
    // An unanswered question counts as "cannot seek".
    const auto canSeek = property(bus, *name, playerInterface, QStringLiteral("CanSeek"));
    if (!canSeek || !canSeek->toBool()) {
        qCDebug(nowPlayingLog).noquote() << *name << "cannot seek";
        return exitRefused;
    }
    const auto metadata = property(bus, *name, playerInterface, QStringLiteral("Metadata"));
    if (!metadata) return exitRefused;
    // The item the user sought in must still be the one playing.
    const auto current = trackIdentifier(plainMap(*metadata));
    // No track id on the player's side equals an empty one from the caller. A player that gained
    // or lost its id since then does not match, and the seek is refused.
    if (current.value_or("") != trackID) {
        qCDebug(nowPlayingLog).noquote() << *name << "plays another item now: no seek";
        return exitRefused;
    }
    // MPRIS counts in 64-bit microseconds: 42.25 seconds become 42250000. The variants must hold
    // exactly this type, as D-Bus matches calls by signature.
    const auto target = static_cast<qlonglong>(std::llround(seconds * 1'000'000));
    // SetPosition takes an absolute position together with the track id, which by MPRIS lets the
    // player ignore the call if the track changes after the check above. The id goes out as an
    // object path, not as a string.
    if (current) {
        return invoke(bus, *name, QStringLiteral("SetPosition"),
                      {QVariant::fromValue(QDBusObjectPath(QString::fromStdString(*current))), target})
                   ? exitDone
                   : exitRefused;
    }
    // Without a track id only a relative seek can be asked for.
    const auto position = property(bus, *name, playerInterface, QStringLiteral("Position"));
    const auto now = position ? wholeNumber(*position) : std::nullopt;
    if (!now) return exitRefused;
    // Seek moves by an offset: for a target of 42000000 at position 40000000 it is 2000000, and a
    // negative one moves back.
    return invoke(bus, *name, QStringLiteral("Seek"), {static_cast<qlonglong>(target - *now)}) ? exitDone : exitRefused;
}

}  // namespace perchlight::nowplaying
