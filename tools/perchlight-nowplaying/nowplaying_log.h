#pragma once
// The log of the music adapter: category "perchlight.nowplaying". Warnings
// (a D-Bus error with its name, the session bus lost) are on by default,
// debug lines off; QT_LOGGING_RULES turns either on or off, e.g.
// QT_LOGGING_RULES="perchlight.nowplaying.debug=true". The app starts the
// adapter with its own standard error, so the lines reach the app's terminal.
// Thread-safe: any thread may log.
#include <QDBusMessage>
#include <QLoggingCategory>

namespace perchlight::nowplaying {

inline const QLoggingCategory& nowPlayingLog() {
    static const QLoggingCategory category("perchlight.nowplaying", QtWarningMsg);
    return category;
}

// How a reply that is not an answer reads in the log: the D-Bus error's name
// and message, or what came instead.
inline QString replyFailureText(const QDBusMessage& reply) {
    if (reply.type() == QDBusMessage::ErrorMessage)
        return reply.errorName() + QStringLiteral(": ") + reply.errorMessage();
    if (reply.type() == QDBusMessage::ReplyMessage) return QStringLiteral("an empty reply");
    return QStringLiteral("no reply");
}

}  // namespace perchlight::nowplaying
