/*
 * Opens a reminder list's folder in an outside program, using the settings taken at the last
 * installed check. That check must come before an open: it alone calls the settings callback, and
 * it leaves a copy under the mutex for the open to pick up. An open then reads the collection from
 * disk again, compares its title, builds the argument vector and starts the program it finds. Both
 * steps split the command through the same function, so they look for the same kind of first word.
 */
#include "calendarstore/vdir_list_opener.h"

#include <QProcess>
#include <QStandardPaths>

#include "calendarstore/vdir_folder.h"
#include "calendarstore/vdir_reminders_store.h"

namespace perchlight {

namespace {

// The search resumes behind the inserted value, so a value that itself contains the placeholder is
// not expanded again and the loop ends.
void replaceAll(std::string& text, const std::string& placeholder, const std::string& value) {
    for (std::size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size()))
        text.replace(at, placeholder.size(), value);
}

bool launchDetached(const std::string& program, const std::vector<std::string>& arguments) {
    QStringList list;
    for (const std::string& argument : arguments) list << QString::fromStdString(argument);
    return QProcess::startDetached(QString::fromStdString(program), list);
}

std::optional<std::string> findProgram(const std::string& program) {
    const QString found = QStandardPaths::findExecutable(QString::fromStdString(program));
    if (found.isEmpty()) return std::nullopt;
    return found.toStdString();
}

}  // namespace

VdirListOpener::VdirListOpener(Options options) : options_(std::move(options)) {
    // Empty callbacks are filled here, so the other methods call them without a check. Default
    // settings have an empty folder, which makes `open` answer unavailable.
    if (!options_.settings) options_.settings = [] { return Settings{}; };
    if (!options_.launch) options_.launch = launchDetached;
    if (!options_.findProgram) options_.findProgram = findProgram;
}

std::optional<std::vector<std::string>> VdirListOpener::commandArguments(const std::string& command,
                                                                         const std::string& folder,
                                                                         const std::string& title) {
    const QStringList words = QProcess::splitCommand(QString::fromStdString(command));
    if (words.isEmpty()) return std::nullopt;
    std::vector<std::string> arguments;
    bool named = false;
    for (const QString& word : words) {
        std::string argument = word.toStdString();
        // Looked for before the replacements below, which remove the placeholders. With the title
        // `My list`, `edit --name {title}` gives `edit`, `--name`, `My list`, and no folder is
        // appended.
        named =
            named || argument.find("{folder}") != std::string::npos || argument.find("{title}") != std::string::npos;
        // Filled into the one argument: a title with spaces or quotes stays one word.
        replaceAll(argument, "{folder}", folder);
        replaceAll(argument, "{title}", title);
        arguments.push_back(std::move(argument));
    }
    if (!named) arguments.push_back(folder);
    return arguments;
}

bool VdirListOpener::isInstalled() const {
    // The callback runs before the lock is taken, so the mutex is held for the copy alone.
    const Settings settings = options_.settings();
    {
        std::lock_guard lock(mutex_);
        settings_ = settings;
    }
    if (const auto words = commandArguments(settings.command, settings.folder, "")) {
        return options_.findProgram(words->front()).has_value();
    }
    return options_.findProgram("xdg-open").has_value();
}

ReminderListOpenResult VdirListOpener::open(const ReminderList& list, const std::vector<ReminderList>&,
                                            const AutomationCancellation& cancellation) {
    Settings settings;
    {
        std::lock_guard lock(mutex_);
        settings = settings_;
    }
    if (cancellation.isCancelled()) return PlayerAutomationError::of(PlayerAutomationError::Kind::cancelled);
    // Also the case when `isInstalled` has not run yet, as the stored settings then are still
    // empty.
    if (settings.folder.empty()) return ReminderListOpenError::unavailable;
    const VdirFolder folder(settings.folder);
    const auto collection = folder.collection(list.id);
    if (!collection) return ReminderListOpenError::unavailable;
    if (reminderListOf(*collection).title != list.title) return ReminderListOpenError::changed;
    // Asked again because the disk was read since the first check; past this point a detached
    // program may start.
    if (cancellation.isCancelled()) return PlayerAutomationError::of(PlayerAutomationError::Kind::cancelled);

    const std::string path = settings.folder + "/" + collection->id;
    std::vector<std::string> arguments{path};
    std::string program = "xdg-open";
    if (auto words = commandArguments(settings.command, path, list.title)) {
        program = words->front();
        arguments.assign(words->begin() + 1, words->end());
    }
    const auto found = options_.findProgram(program);
    // The launch gets the path that was found, not the bare name, and is skipped when nothing was
    // found.
    if (!found || !options_.launch(*found, arguments)) return ReminderListOpenError::failed;
    return std::monostate{};
}

}  // namespace perchlight
