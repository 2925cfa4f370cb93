#pragma once

#include <cstdint>
#include <string>

#include <QString>
#include <QStringList>

namespace perchlight {

// Applications by their desktop entry id (what a player reports as its
// application, e.g. "org.gnome.Rhythmbox3"). Ids come from other programs, so
// anything that could leave the applications folders is refused.
bool isSafeDesktopEntryID(const std::string& id);

// The application folders in lookup order: $XDG_DATA_HOME, then $XDG_DATA_DIRS.
QStringList applicationFolders();

// The entry's file in the first folder holding it; empty when none does.
QString desktopEntryPath(const std::string& id, const QStringList& folders = applicationFolders());

// The untranslated Name of the entry's [Desktop Entry] group; empty when unknown.
QString desktopEntryName(const std::string& id, const QStringList& folders = applicationFolders());
QString desktopEntryNameFromText(const QString& text);

// Starts the application through the desktop's launcher (gio or gtk-launch);
// false when the entry or a launcher is missing.
bool launchDesktopEntry(const std::string& id);

// A running process's command name from /proc; empty when unknown.
QString runningProcessName(std::int64_t processID);

}  // namespace perchlight
