/*
 * Reads the calendar folder's settings and lets the user choose the folder. An absent setting
 * reads as an empty string, so callers see no difference between never chosen and stored empty.
 * The chooser returns to its caller at once; its answer comes later through two signal handlers
 * that share one flag.
 */
#include "calendarstore/calendar_folder_settings.h"

#include <QDir>
#include <QFileDialog>

#include "platform/key_value_store.h"

namespace perchlight {

std::string storedCalendarFolder(const KeyValueStore& settings) {
    return settings.stringValue(CalendarFolderKeys::folder).value_or("");
}

std::vector<std::string> storedUserAddresses(const KeyValueStore& settings) {
    return parseUserAddresses(settings.stringValue(CalendarFolderKeys::addresses).value_or(""));
}

std::string calendarFolderChooserStart(const std::string& home) {
    const std::string usual = home + "/.local/share/calendars";
    return QDir(QString::fromStdString(usual)).exists() ? usual : home;
}

void chooseCalendarFolder(KeyValueStore& settings, std::function<void(std::optional<std::string>)> chosen) {
    auto* dialog = new QFileDialog(nullptr, QObject::tr("Choose your calendar folder"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setDirectory(QString::fromStdString(calendarFolderChooserStart(QDir::homePath().toStdString())));
    // Exactly one of the two answers reaches `chosen`.
    auto answered = std::make_shared<bool>(false);
    // With the dialog as context, the handlers end with it. The folder is stored before `chosen`
    // runs, so a callback that reads the settings finds the new path.
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [&settings, chosen, answered](const QString& path) {
        if (*answered) return;
        *answered = true;
        settings.setValue(CalendarFolderKeys::folder, path.toStdString());
        if (chosen) chosen(path.toStdString());
    });
    QObject::connect(dialog, &QFileDialog::rejected, dialog, [chosen, answered] {
        if (*answered) return;
        *answered = true;
        if (chosen) chosen(std::nullopt);
    });
    // Returns while the dialog is still open, which is why the handlers hold `chosen` and the flag
    // by value.
    dialog->open();
}

}  // namespace perchlight
