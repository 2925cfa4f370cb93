/*
 * Applies only the difference between the watched folders and the wanted ones, so a folder in both
 * lists keeps its watch without a gap.
 */
#include "calendarstore/vdir_watching.h"

#include <QFileSystemWatcher>

namespace perchlight {

void watchFolders(QFileSystemWatcher& watcher, const QStringList& paths) {
    if (paths.isEmpty()) return;
    const QStringList current = watcher.directories();
    for (const QString& path : current)
        if (!paths.contains(path)) watcher.removePath(path);
    for (const QString& path : paths)
        if (!current.contains(path)) watcher.addPath(path);
}

}  // namespace perchlight
