// perchlight-nowplaying: the Now Playing adapter of Perchlight over MPRIS.
//
//   perchlight-nowplaying stream
//       writes one player-list record per line on standard output, until the
//       output or the session bus goes away
//   perchlight-nowplaying send <pid:bundle> <2|4|5>
//       play/pause, next or previous
//   perchlight-nowplaying seek <pid:bundle> <seconds> <track id or "">
//
// Exit status of send and seek: 0 done, 1 refused, 2 invalid arguments.

#include <cerrno>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QMetaObject>

#include <poll.h>
#include <unistd.h>

#include "player_arguments.h"
#include "player_command.h"
#include "nowplaying_log.h"
#include "player_monitor.h"

using namespace perchlight;
using namespace perchlight::nowplaying;

namespace {

bool writeAll(const std::string& line) {
    std::size_t written = 0;
    while (written < line.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, line.data() + written, line.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

// Waits, without waking, for the reader of standard output to go away (the
// write end of a pipe then reports an error) and ends the event loop.
void watchOutput() {
    std::thread([] {
        for (;;) {
            pollfd watch{STDOUT_FILENO, 0, 0};
            const int ready = ::poll(&watch, 1, -1);
            if (ready < 0 && errno == EINTR) continue;
            if (ready > 0 && (watch.revents & (POLLERR | POLLHUP | POLLNVAL))) break;
            if (ready < 0) return;
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    }).detach();
}

class BusWatch : public QObject {
    Q_OBJECT
public slots:
    void disconnected() {
        qCWarning(nowPlayingLog) << "the session bus went away";
        QCoreApplication::exit(1);
    }
};

int runStream() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCWarning(nowPlayingLog).noquote() << "no session bus:" << bus.lastError().name() << bus.lastError().message();
        return exitRefused;
    }
    BusWatch busWatch;
    bus.connect(QString(), QStringLiteral("/org/freedesktop/DBus/Local"), QStringLiteral("org.freedesktop.DBus.Local"),
                QStringLiteral("Disconnected"), &busWatch, SLOT(disconnected()));
    PlayerMonitor monitor(bus, writeAll);
    QObject::connect(&monitor, &PlayerMonitor::outputClosed, [] { QCoreApplication::exit(0); });
    watchOutput();
    if (!monitor.start()) return exitRefused;
    return QCoreApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    QCoreApplication application(argc, argv);

    if (arguments.size() == 1 && arguments[0] == "stream") return runStream();

    if (arguments.size() == 3 && arguments[0] == "send") {
        const auto player = parsePlayerID(arguments[1]);
        const auto command = parseCommandNumber(arguments[2]);
        if (!player || !command) return exitUsage;
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            qCWarning(nowPlayingLog).noquote()
                << "no session bus:" << bus.lastError().name() << bus.lastError().message();
            return exitRefused;
        }
        return sendCommand(bus, *player, *command);
    }

    if (arguments.size() == 4 && arguments[0] == "seek") {
        const auto player = parsePlayerID(arguments[1]);
        const auto seconds = parseSeconds(arguments[2]);
        const std::string& track = arguments[3];
        if (!player || !seconds || (!track.empty() && !isValidObjectPath(track))) return exitUsage;
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            qCWarning(nowPlayingLog).noquote()
                << "no session bus:" << bus.lastError().name() << bus.lastError().message();
            return exitRefused;
        }
        return seekPlayer(bus, *player, *seconds, track);
    }
    return exitUsage;
}

#include "main.moc"
