/*
 * Turns launch at login on and off by writing or deleting one desktop entry file, and reads the
 * state back from that file's text. The object holds only the folder and the executable path, no
 * on/off flag. Both the query and the switch first move an entry left under the legacy name, and
 * from then on they look only at the new path.
 */
#include "platform/login_item.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "core/app_identity.h"
#include "core/login_start.h"
#include "platform/platform_log.h"
#include "platform/private_files.h"

namespace perchlight {

namespace {
// Escapes twice, and the order matters: the loop guards the characters that are special inside
// Exec quotes, then the replace doubles every backslash, including those just added. So a$b
// becomes a\\$b, and a single backslash in the path ends up as four.
QString quotedExecArgument(const QString& path) {
    QString escaped;
    for (const QChar c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') escaped += '\\';
        escaped += c;
    }
    // Desktop entries escape '\' once more inside any string value.
    escaped.replace("\\", "\\\\");
    return "\"" + escaped + "\"";
}
}  // namespace

XdgAutostartLoginItem::XdgAutostartLoginItem(QString autostartFolder, QString executable)
    : folder_(std::move(autostartFolder)), executable_(std::move(executable)) {
    if (folder_.isEmpty())
        folder_ = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/autostart";
    if (executable_.isEmpty()) executable_ = QFileInfo("/proc/self/exe").symLinkTarget();
}

QString XdgAutostartLoginItem::entryPath() const { return folder_ + "/" + QLatin1String(appId) + ".desktop"; }

QString XdgAutostartLoginItem::legacyEntryPath() const { return folder_ + "/" + QLatin1String(legacyAutostartName); }

void XdgAutostartLoginItem::adoptLegacyEntry() const {
    // The entry once had another name: moved as it is (the user may have
    // edited it), so "Launch at login" keeps its state. An entry under the
    // new name wins; the old one then stays for the user to look at.
    const QString legacy = legacyEntryPath();
    if (!QFileInfo::exists(legacy) || QFileInfo::exists(entryPath())) return;
    QFile file(legacy);
    // A failed move is only logged. The callers go on with the new path, where isEnabled() then
    // finds no file and reports false.
    if (!file.rename(entryPath())) {
        qCWarning(platformLog()) << "cannot rename the autostart entry" << legacy << "to" << entryPath() << ":"
                                 << file.errorString();
    }
}

bool XdgAutostartLoginItem::isEnabled() const {
    adoptLegacyEntry();
    QFile file(entryPath());
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QString text = QString::fromUtf8(file.readAll());
    // A user may switch it off without removing the file.
    return !text.contains("\nHidden=true") && !text.contains("X-GNOME-Autostart-enabled=false");
}

QString XdgAutostartLoginItem::entryText(const QString& executable) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Perchlight\n"
           "Comment=Corner panel for now playing, timers and more\n"
           "Exec=" +
           quotedExecArgument(executable) + " " + QLatin1String(loginStartArgument) +
           "\n"
           "Icon=" +
           QLatin1String(appId) +
           "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

QString XdgAutostartLoginItem::setEnabled(bool enabled) {
    adoptLegacyEntry();
    if (!enabled) {
        QFile file(entryPath());
        // A file that is already absent counts as success, so switching off twice returns an empty
        // string both times.
        if (file.exists() && !file.remove()) {
            qCWarning(platformLog()) << "cannot remove the autostart entry" << entryPath() << ":" << file.errorString();
            return QStringLiteral("Couldn't remove the login item.");
        }
        return {};
    }
    std::string error;
    // The write is tried only once the folder step has succeeded. The new text has no Hidden line
    // and carries X-GNOME-Autostart-enabled=true, which isEnabled() reads as on.
    if (!createPrivateFolders(folder_.toStdString(), &error) ||
        !writePrivateFileAtomically(entryPath().toStdString(), entryText(executable_).toStdString(), &error)) {
        qCWarning(platformLog()) << "cannot add the login item:" << error.c_str();
        return QStringLiteral("Couldn't add the login item.");
    }
    return {};
}

}  // namespace perchlight
