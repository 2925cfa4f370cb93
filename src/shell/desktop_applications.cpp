/*
 * Finds installed applications by desktop entry id, reads their display names, starts them, and
 * looks up the name of a running process. Both the name lookup and the launch go through the same
 * path search, which checks the id before it touches the disk. Lookups that fail return an empty
 * string, while a failed launch returns false and logs a warning. Nothing is cached, so each call
 * sees the files as they are then.
 */
#include "shell/desktop_applications.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include "shell/shell_log.h"

namespace perchlight {

bool isSafeDesktopEntryID(const std::string& id) {
    if (id.empty() || id.size() > 255 || id.front() == '.' || id.front() == '-') return false;
    // With no slash allowed, the id stays a single file name inside the folder searched; a leading
    // dash, refused above, could be read as an option by gtk-launch.
    for (char c : id) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                             c == '-' || c == '_';
        if (!allowed) return false;
    }
    return true;
}

QStringList applicationFolders() { return QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation); }

QString desktopEntryPath(const std::string& id, const QStringList& folders) {
    if (!isSafeDesktopEntryID(id)) return {};
    const QString file = QString::fromStdString(id) + QStringLiteral(".desktop");
    // Folder order decides between duplicates: the first folder holding the file wins.
    for (const QString& folder : folders) {
        const QString path = QDir(folder).filePath(file);
        if (QFile::exists(path)) return path;
    }
    return {};
}

QString desktopEntryNameFromText(const QString& text) {
    bool inEntry = false;
    for (const QString& rawLine : text.split(u'\n')) {
        const QString line = rawLine.trimmed();
        if (line.startsWith(u'[')) {
            // Any other group header ends the entry, so the Name of a [Desktop Action ...] group
            // is not taken.
            inEntry = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        if (!inEntry) continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0) continue;
        // The key must match exactly: "Name[de]=Dateien" is passed over, while "Name = Files"
        // gives "Files".
        if (line.left(equals).trimmed() == QStringLiteral("Name")) return line.mid(equals + 1).trimmed();
    }
    return {};
}

QString desktopEntryName(const std::string& id, const QStringList& folders) {
    const QString path = desktopEntryPath(id, folders);
    if (path.isEmpty()) return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    // A Name beyond the first 64 KiB is not found.
    return desktopEntryNameFromText(QString::fromUtf8(file.read(64 * 1024)));
}

bool launchDesktopEntry(const std::string& id) {
    const QString path = desktopEntryPath(id);
    if (path.isEmpty()) {
        qCWarning(shellLog()) << "cannot open" << QString::fromStdString(id) << ": no desktop entry of that name";
        return false;
    }
    // startDetached says only whether the launcher started; its reason goes unsaid.
    const auto launched = [&](const QString& program, const QStringList& arguments) {
        const bool started = QProcess::startDetached(program, arguments);
        if (!started) qCWarning(shellLog()) << "cannot start" << program << "to open" << path;
        return started;
    };
    // gio takes the path found above, gtk-launch the bare id. If gio is installed but does not
    // start, gtk-launch is not tried.
    if (!QStandardPaths::findExecutable(QStringLiteral("gio")).isEmpty())
        return launched(QStringLiteral("gio"), {QStringLiteral("launch"), path});
    if (!QStandardPaths::findExecutable(QStringLiteral("gtk-launch")).isEmpty())
        return launched(QStringLiteral("gtk-launch"), {QString::fromStdString(id)});
    qCWarning(shellLog()) << "cannot open" << path << ": neither gio nor gtk-launch is installed";
    return false;
}

QString runningProcessName(std::int64_t processID) {
    if (processID < 1) return {};
    QFile file(QStringLiteral("/proc/%1/comm").arg(processID));
    if (!file.open(QIODevice::ReadOnly)) return {};
    // Linux cuts comm to 15 bytes, so longer names come back shortened; trimming drops the final
    // newline.
    return QString::fromUtf8(file.read(256)).trimmed();
}

}  // namespace perchlight
