/*
 * Shows the folder that the injected reader returns as the row's subtitle, and runs the injected
 * chooser when the button is clicked. The row keeps no copy of the path: every refresh reads it
 * again, so a choice must be stored before the chooser calls back.
 */
#include "settings/calendar_folder_row.h"

#include <QDir>
#include <QPointer>

namespace perchlight {

QString CalendarFolderRow::shownPath(const std::string& folder) {
    if (folder.empty())
        return QStringLiteral("No folder chosen. Choose the folder that holds your calendars and lists.");
    const QString path = QString::fromStdString(folder);
    const QString home = QDir::homePath();
    if (path == home) return QStringLiteral("~");
    // The slash keeps siblings apart: with home /home/me, /home/me/cal is shown as ~/cal while
    // /home/me2/cal stays whole.
    if (path.startsWith(home + QLatin1Char('/'))) return QStringLiteral("~") + path.mid(home.size());
    return path;
}

CalendarFolderRow::CalendarFolderRow(std::function<std::string()> read, Choose choose, QWidget* parent)
    : SettingsRow(QStringLiteral("Calendar folder"), QString(), new SettingsButton(QStringLiteral("Choose\u2026")),
                  parent),
      read_(std::move(read)),
      choose_(static_cast<SettingsButton*>(accessory())) {
    choose_->setAccessibleName(QStringLiteral("Choose calendar folder"));
    connect(choose_, &QPushButton::clicked, this, [this, choose = std::move(choose)] {
        if (!choose) return;
        // The chooser may finish after the row is gone; the guarded pointer is then null and
        // nothing is refreshed.
        QPointer<CalendarFolderRow> row(this);
        choose([row] {
            if (row) row->refresh();
        });
    });
    refresh();
}

void CalendarFolderRow::refresh() { setSubtitle(shownPath(read_())); }

}  // namespace perchlight
