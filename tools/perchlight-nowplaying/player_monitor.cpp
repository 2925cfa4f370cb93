/*
 * Follows the MPRIS players on the session bus and writes their combined state as one JSON line
 * whenever it changes. Bus signals and answers to asynchronous queries update a record per bus
 * name; changes are then gathered by a timer before a line is built from all records. Each query
 * raises its player's count of pending answers, and writing waits for these counts so that a line
 * does not mix new properties with an old position. Answers are matched to a record by name and
 * owner, because a player can leave or be replaced while a question is in flight.
 */
#include "player_monitor.h"

#include <algorithm>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include <nlohmann/json.hpp>

#include "artwork_file.h"
#include "mpris_values.h"
#include "nowplaying_log.h"
#include "player_arguments.h"

namespace perchlight::nowplaying {

namespace {

// The list of names also holds unique names such as ":1.42" and other services; these fail the
// prefix test.
bool isPlayerName(const QString& name) {
    return name.startsWith(QLatin1String(mprisPrefix.data(), static_cast<qsizetype>(mprisPrefix.size())));
}

// An answer for a player that left meanwhile (or got a new owner): its
// record went when it left.
void playerLeftDuringQuery(const QString& name, const QString& what) {
    qCDebug(nowPlayingLog).noquote() << "the answer about" << what << "of" << name << "is dropped: the player left";
}

}  // namespace

PlayerMonitor::PlayerMonitor(QDBusConnection bus, std::function<bool(const std::string&)> write, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), write_(std::move(write)) {
    // Fires once per scheduled write, so an active timer means that a write is already due, which
    // scheduleWrite relies on.
    coalesce_.setSingleShot(true);
    connect(&coalesce_, &QTimer::timeout, this, &PlayerMonitor::writeNow);
}

bool PlayerMonitor::start() {
    if (!bus_.isConnected()) {
        qCWarning(nowPlayingLog).noquote()
            << "no session bus:" << bus_.lastError().name() << bus_.lastError().message();
        return false;
    }
    // Subscribing comes before listing the names: a player that appears between the two steps
    // would otherwise be in neither. One that turns up in both is added twice, and the second
    // record replaces the first.
    bus_.connect(busService, busPath, busService, QStringLiteral("NameOwnerChanged"), this,
                 SLOT(onNameOwnerChanged(QString, QString, QString)));
    // One subscription each for all players; the sender tells them apart.
    bus_.connect(QString(), mprisPath, propertiesInterface, QStringLiteral("PropertiesChanged"), this,
                 SLOT(onPropertiesChanged(QDBusMessage)));
    bus_.connect(QString(), mprisPath, playerInterface, QStringLiteral("Seeked"), this, SLOT(onSeeked(QDBusMessage)));

    QDBusMessage list = QDBusMessage::createMethodCall(busService, busPath, busService, QStringLiteral("ListNames"));
    // Start may block, as the event loop is not needed yet; the queries about each player are
    // asynchronous.
    const QDBusMessage reply = bus_.call(list, QDBus::Block, queryTimeoutMilliseconds);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        qCWarning(nowPlayingLog).noquote() << "cannot list the bus's names:" << replyFailureText(reply);
        return false;
    }
    QStringList names = reply.arguments().constFirst().toStringList();
    // Players are numbered in the order they are added, so sorting gives those already present a
    // repeatable order.
    names.sort();
    for (const QString& name : names) {
        if (!isPlayerName(name)) continue;
        QDBusMessage owner =
            QDBusMessage::createMethodCall(busService, busPath, busService, QStringLiteral("GetNameOwner"));
        owner << name;
        const QDBusMessage ownerReply = bus_.call(owner, QDBus::Block, queryTimeoutMilliseconds);
        if (ownerReply.type() == QDBusMessage::ReplyMessage && !ownerReply.arguments().isEmpty())
            addPlayer(name, ownerReply.arguments().constFirst().toString());
        else  // it left between the listing and the question
            qCDebug(nowPlayingLog).noquote() << "no owner of" << name << ":" << replyFailureText(ownerReply);
    }
    // From here on answers may lead to a write. With no player there is no answer to wait for, so
    // the record of an empty list is written at once; otherwise queryDone writes when the last
    // answer is in.
    started_ = true;
    if (!anyQueryPending()) writeNow();
    return true;
}

PlayerMonitor::Player* PlayerMonitor::playerByName(const QString& name) {
    const auto found = players_.find(name);
    return found == players_.end() ? nullptr : &found->second;
}

// A handover from one owner to another has both owners set: the old record goes and a fresh one is
// queried, so nothing of the former owner remains. The write is also needed when a player leaves
// with questions in flight, since a record waiting for those answers would get no call from
// queryDone.
void PlayerMonitor::onNameOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner) {
    if (!isPlayerName(name)) return;
    if (!oldOwner.isEmpty()) removePlayer(name);
    if (!newOwner.isEmpty()) addPlayer(name, newOwner);
    scheduleWrite();
}

void PlayerMonitor::addPlayer(const QString& name, const QString& owner) {
    Player player;
    player.name = name;
    player.owner = owner;
    // Grows with each player added and decides the order of the records; a name that returns goes
    // to the end.
    player.order = ++nextOrder_;
    auto [it, inserted] = players_.insert_or_assign(name, std::move(player));
    queryAll(it->second);
}

// Erasing the record also drops its count of pending answers, so a player that left cannot hold up
// the others.
void PlayerMonitor::removePlayer(const QString& name) {
    const auto found = players_.find(name);
    if (found == players_.end()) return;
    qCDebug(nowPlayingLog).noquote() << "player" << name << "left the bus;"
                                     << (found->second.pendingQueries > 0 ? "its questions in flight are dropped"
                                                                          : "its record goes");
    players_.erase(found);
}

void PlayerMonitor::queryAll(Player& player) {
    queryProcess(player.name);
    queryInterface(player.name, rootInterface);
    queryInterface(player.name, playerInterface);
}

// Asks about the owner, not the well-known name, so the answer concerns this connection even if
// the name changes hands meanwhile.
void PlayerMonitor::queryProcess(const QString& name) {
    Player* player = playerByName(name);
    if (!player) return;
    QDBusMessage call =
        QDBusMessage::createMethodCall(busService, busPath, busService, QStringLiteral("GetConnectionUnixProcessID"));
    call << player->owner;
    ++player->pendingQueries;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, queryTimeoutMilliseconds), this);
    // Name and owner are kept instead of a pointer to the record, which may be erased before the
    // answer comes. A different owner under the same name means that the answer belongs to a
    // former player.
    const QString owner = player->owner;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, name, owner](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        Player* p = playerByName(name);
        if (!p || p->owner != owner) return playerLeftDuringQuery(name, QStringLiteral("the process"));
        const QDBusMessage reply = w->reply();
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            p->processID = reply.arguments().constFirst().toUInt();
        else qCDebug(nowPlayingLog).noquote() << "no process of" << name << ":" << replyFailureText(reply);
        // Reached on failure too: otherwise the count would stay raised and hold back later
        // records.
        queryDone(name);
    });
}

// Reads a whole property set and replaces the stored one, so properties the player no longer has
// disappear. If the call fails, the old values stay.
void PlayerMonitor::queryInterface(const QString& name, const QString& interface) {
    Player* player = playerByName(name);
    if (!player) return;
    QDBusMessage call =
        QDBusMessage::createMethodCall(player->owner, mprisPath, propertiesInterface, QStringLiteral("GetAll"));
    call << interface;
    ++player->pendingQueries;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, queryTimeoutMilliseconds), this);
    const QString owner = player->owner;
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, name, owner, interface](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                Player* p = playerByName(name);
                if (!p || p->owner != owner) return playerLeftDuringQuery(name, interface);
                const QDBusMessage reply = w->reply();
                if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
                    // The playing flag is kept, so that a refresh during playback does not count
                    // as a new start in mergeProperties.
                    if (interface == playerInterface) {
                        // GetAll holds the position too: it was true just now.
                        p->player.clear();
                        p->positionMicros.reset();
                    } else {
                        p->root.clear();
                    }
                    mergeProperties(*p, interface, plainMap(reply.arguments().constFirst()));
                } else {
                    qCWarning(nowPlayingLog).noquote()
                        << "cannot read" << interface << "of" << name << ":" << replyFailureText(reply);
                }
                queryDone(name);
            });
}

// Lets one position read run per player. Requests during a read are merged into a single further
// one: three changes while the first read runs lead to two reads in all, the last of them begun
// after the last change.
void PlayerMonitor::queryPosition(const QString& name) {
    Player* player = playerByName(name);
    if (!player) return;
    if (player->positionQueryRunning) {
        player->positionQueryWanted = true;
        return;
    }
    player->positionQueryRunning = true;
    player->positionQueryWanted = false;
    QDBusMessage call =
        QDBusMessage::createMethodCall(player->owner, mprisPath, propertiesInterface, QStringLiteral("Get"));
    call << playerInterface << QStringLiteral("Position");
    ++player->pendingQueries;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, queryTimeoutMilliseconds), this);
    const QString owner = player->owner;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, name, owner](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        Player* p = playerByName(name);
        if (!p || p->owner != owner) return playerLeftDuringQuery(name, QStringLiteral("Position"));
        p->positionQueryRunning = false;
        const QDBusMessage reply = w->reply();
        std::optional<qint64> position;
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            position = wholeNumber(plainValue(reply.arguments().constFirst()));
        if (position) {
            p->positionMicros = static_cast<double>(*position);
            // The time is taken when the answer arrives, and is stored together with the position
            // because a reader needs both to work out the current one.
            p->positionReadAt = epochMicrosNow();
        } else {
            // The record goes out with the last position known; a player that
            // never has one would say so at every change.
            const QString why = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                                    ? QStringLiteral("not a whole number")
                                    : replyFailureText(reply);
            if (!std::exchange(p->positionFailureTold, true))
                qCWarning(nowPlayingLog).noquote() << "cannot read the position of" << name << ":" << why;
            else qCDebug(nowPlayingLog).noquote() << "cannot read the position of" << name << ":" << why;
        }
        // The record waiting for this read goes out first.
        const bool again = p->positionQueryWanted;
        // The count must drop before the next read raises it again; in the other order a player
        // that changes steadily would keep it above zero and the waiting record would not go out.
        queryDone(name);
        if (again) queryPosition(name);
    });
}

// Runs after each accepted answer and chooses how to write. The first record, or one that writeNow
// put off, goes out as soon as nothing is pending; its delay has passed or does not apply. In
// other cases the usual timer gathers the change with those that follow.
void PlayerMonitor::queryDone(const QString& name) {
    // The clamp covers answers to questions asked for an earlier record of the same owner, which
    // the present count does not include. A negative count would hide later queries.
    if (Player* p = playerByName(name)) p->pendingQueries = std::max(0, p->pendingQueries - 1);
    if (!started_) return;
    if (!wroteFirst_ || writeWanted_) {
        if (!anyQueryPending()) writeNow();
        return;
    }
    scheduleWrite();
}

// Adds the changed properties to the stored set and updates what is derived from them. Serves both
// full answers and change signals, so keys absent from the given map keep their values.
void PlayerMonitor::mergeProperties(Player& player, const QString& interface, const QVariantMap& changed) {
    QVariantMap& target = interface == playerInterface ? player.player : player.root;
    for (auto it = changed.begin(); it != changed.end(); ++it) target.insert(it.key(), plainValue(it.value()));
    if (interface != playerInterface) return;

    if (changed.contains(QStringLiteral("Position"))) {
        if (const auto position = wholeNumber(target.value(QStringLiteral("Position")))) {
            player.positionMicros = static_cast<double>(*position);
            player.positionReadAt = epochMicrosNow();
        }
    }
    const bool playing = target.value(QStringLiteral("PlaybackStatus")).toString() == QLatin1String("Playing");
    // Only the step from not playing to playing takes a new number. If A starts (1), then B (2),
    // and A pauses and resumes (3), A is again the most recent.
    if (playing && !player.playing) player.startedSequence = ++startCounter_;
    player.playing = playing;

    if (changed.contains(QStringLiteral("Metadata"))) {
        const QVariantMap metadata = plainMap(target.value(QStringLiteral("Metadata")));
        const QString artUrl = metadata.value(QStringLiteral("mpris:artUrl")).toString();
        // The file is read again only for a new address, or when the last attempt gave no picture,
        // as a player may announce the address before the file is there. Metadata without an
        // address clears the artwork.
        if (artUrl != player.artUrl || (!artUrl.isEmpty() && !player.artwork)) {
            player.artUrl = artUrl;
            player.artwork = artUrl.isEmpty() ? std::nullopt : encodeArtwork(artUrl);
        }
    }
}

void PlayerMonitor::onPropertiesChanged(const QDBusMessage& message) {
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() < 2) return;
    const QString interface = arguments.at(0).toString();
    if (interface != playerInterface && interface != rootInterface) return;
    const QVariantMap changed = plainMap(arguments.at(1));
    // Names of properties that changed without their new value being sent; the whole interface is
    // then read again.
    const QStringList invalidated = arguments.size() > 2 ? plainValue(arguments.at(2)).toStringList() : QStringList{};
    bool matched = false;
    for (auto& [name, player] : players_) {
        // Signals carry the sender's unique name, so they are compared with the owner. One program
        // may hold several names, so the loop goes on after a match.
        if (player.owner != message.service()) continue;
        matched = true;
        mergeProperties(player, interface, changed);
        if (!invalidated.isEmpty()) queryInterface(name, interface);
        // Players do not announce the position as it moves: read it at every
        // change so the record's elapsed time and timestamp belong together.
        if (interface == playerInterface && !changed.contains(QStringLiteral("Position"))) queryPosition(name);
    }
    if (matched) scheduleWrite();
}

// The signal brings the new position itself, so no query is needed and only the time is added.
void PlayerMonitor::onSeeked(const QDBusMessage& message) {
    const QList<QVariant> arguments = message.arguments();
    if (arguments.isEmpty()) return;
    const auto position = wholeNumber(plainValue(arguments.at(0)));
    if (!position) return;
    bool matched = false;
    for (auto& [name, player] : players_) {
        if (player.owner != message.service()) continue;
        matched = true;
        player.positionMicros = static_cast<double>(*position);
        player.positionReadAt = epochMicrosNow();
    }
    if (matched) scheduleWrite();
}

bool PlayerMonitor::anyQueryPending() const {
    return std::any_of(players_.begin(), players_.end(),
                       [](const auto& entry) { return entry.second.pendingQueries > 0; });
}

void PlayerMonitor::scheduleWrite() {
    // A timer already running is left alone. Restarting it at each change would let a steady
    // stream of changes put off the record without end.
    if (!started_ || coalesce_.isActive()) return;
    qint64 delay = coalesceMilliseconds;
    // Keeps a minimum distance between records. If that distance were 1000 and 300 had passed, the
    // wait would be 700, or the gathering delay if that is longer; after a long pause the
    // difference is negative and the gathering delay applies.
    if (sinceRecord_.isValid()) delay = std::max(delay, minimumRecordIntervalMilliseconds - sinceRecord_.elapsed());
    coalesce_.start(static_cast<int>(delay));
}

// Builds the event from the stored records without asking the bus. Records are visited in the
// order they were added, so of several with the same player id the first is kept, and the later
// ones count neither as players nor for the default.
PlayerEvent PlayerMonitor::currentEvent() const {
    std::vector<const Player*> ordered;
    for (const auto& [name, player] : players_) ordered.push_back(&player);
    std::sort(ordered.begin(), ordered.end(), [](const Player* a, const Player* b) { return a->order < b->order; });

    PlayerEvent event;
    std::set<std::string> seen;
    std::uint64_t newestStart = 0;
    for (const Player* player : ordered) {
        // A player is written only with a whole identity, and only once:
        // several names of one program describe the same player.
        if (player->processID <= 0) continue;
        PlaybackSnapshot snapshot = describePlayer(player->root, player->player);
        snapshot.processIdentifier = player->processID;
        snapshot.bundleIdentifier = bundleIdentifier(player->root, player->name);
        const auto id = snapshot.playerID();
        if (!id || !seen.insert(*id).second) continue;
        // With no position known, both fields stay unset; an elapsed time without its timestamp
        // could not be interpreted.
        if (player->positionMicros) {
            snapshot.elapsedTimeMicros = *player->positionMicros;
            snapshot.timestampEpochMicros = player->positionReadAt;
        }
        snapshot.artworkData = player->artwork;
        // The system has no "default player": the one that started playing
        // most recently stands in for it.
        if (player->startedSequence > newestStart) {
            newestStart = player->startedSequence;
            event.defaultPlayerID = id;
        }
        event.players.push_back(std::move(snapshot));
    }
    return event;
}

void PlayerMonitor::writeNow() {
    // queryDone and start call this directly as well, so a timer still running would otherwise
    // fire for a change that is already written.
    coalesce_.stop();
    // The first record is exempt: once the timer asks for it, it goes out with what is known, so
    // that the reader gets a list even while a player is slow to answer.
    if (wroteFirst_ && anyQueryPending()) {
        // A position read is under way: one record with both is better than two.
        writeWanted_ = true;
        return;
    }
    writeWanted_ = false;
    std::string line = nlohmann::json(currentEvent()).dump();
    line.push_back('\n');
    wroteFirst_ = true;
    // Many signals change nothing that a record shows. The comparison covers the whole line, so a
    // newly read position with its new timestamp does count as a change.
    if (line == lastLine_) return;
    if (!write_(line)) {
        emit outputClosed();
        return;
    }
    // Only a line that was written starts the interval and becomes the one to compare with.
    sinceRecord_.start();
    lastLine_ = std::move(line);
}

}  // namespace perchlight::nowplaying
