#pragma once

#include <QStringList>

class QFileSystemWatcher;

namespace perchlight {

// Points the watcher at exactly these folders (the calendar folder and the
// collections a read found); an empty list, from a failed read, changes nothing.
void watchFolders(QFileSystemWatcher& watcher, const QStringList& paths);

}  // namespace perchlight
