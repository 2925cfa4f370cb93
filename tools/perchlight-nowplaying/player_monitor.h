#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QVariantMap>

#include "core/player_event.h"

namespace perchlight::nowplaying {

// Watches every MPRIS player on the session bus and writes the whole player
// list as one record whenever something changes. Signal-driven: with nothing
// changing it does nothing.
class PlayerMonitor : public QObject {
    Q_OBJECT

public:
    // `write` gets one complete record line (with its line feed) and returns
    // false when the output is gone.
    PlayerMonitor(QDBusConnection bus, std::function<bool(const std::string&)> write, QObject* parent = nullptr);

    // Subscribes, lists the players already there and writes the first record
    // as soon as they have answered (at once when there are none).
    bool start();

    // Changes are gathered this long into one record,
    static constexpr int coalesceMilliseconds = 40;
    // and records follow each other no sooner than this: a player that floods
    // its signals (some resend their position thousands of times a second)
    // reaches the app ten times a second at most, with its latest state.
    static constexpr int minimumRecordIntervalMilliseconds = 100;
    // A player that does not answer a query within this time is left out.
    static constexpr int queryTimeoutMilliseconds = 3000;

signals:
    void outputClosed();

private slots:
    void onNameOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);
    void onPropertiesChanged(const QDBusMessage& message);
    void onSeeked(const QDBusMessage& message);

private:
    struct Player {
        QString name;  // the well-known name
        QString owner;  // the unique connection name signals come from
        std::uint64_t order = 0;
        std::int64_t processID = 0;
        QVariantMap root;
        QVariantMap player;
        std::optional<double> positionMicros;
        double positionReadAt = 0;
        bool playing = false;
        std::uint64_t startedSequence = 0;  // 0: never seen starting
        QString artUrl;
        std::optional<std::string> artwork;
        int pendingQueries = 0;
        // One position read at a time; a change during it asks for one more
        // after it, so the last read follows the last change.
        bool positionQueryRunning = false;
        bool positionQueryWanted = false;
        // A player without a readable position is warned about once.
        bool positionFailureTold = false;
    };

    void addPlayer(const QString& name, const QString& owner);
    void removePlayer(const QString& name);
    void queryAll(Player& player);
    void queryInterface(const QString& name, const QString& interface);
    void queryProcess(const QString& name);
    void queryPosition(const QString& name);
    void mergeProperties(Player& player, const QString& interface, const QVariantMap& changed);
    void queryDone(const QString& name);
    Player* playerByName(const QString& name);

    void scheduleWrite();
    void writeNow();
    bool anyQueryPending() const;
    PlayerEvent currentEvent() const;

    QDBusConnection bus_;
    std::function<bool(const std::string&)> write_;
    std::map<QString, Player> players_;
    std::uint64_t nextOrder_ = 0;
    std::uint64_t startCounter_ = 0;
    QTimer coalesce_;
    QElapsedTimer sinceRecord_;  // since the last record written
    bool started_ = false;
    bool wroteFirst_ = false;
    bool writeWanted_ = false;
    std::optional<std::string> lastLine_;
};

}  // namespace perchlight::nowplaying
