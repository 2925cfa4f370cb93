/*
 * Replaces Qt's abort over an unusable display with a working platform or a single line.
 * choosePlatformWithPlugins works on the QT_QPA_PLATFORM list before Qt connects;
 * DisplayFailureHandler then watches Qt's messages while it does, remembering the last platform
 * warning so that a fatal message can be explained with it. A Qt message handler is a plain
 * function without user data, so the previous handler and that warning are file-level state, which
 * allows for one installed guard at a time.
 */
#include "platform/display_platform_choice.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include <QDir>
#include <QLibraryInfo>
#include <QString>
#include <QtGlobal>

#include <unistd.h>

namespace perchlight {

namespace {

// The entries are views into the caller's text, which must outlive them. Empty entries are
// skipped: "wayland;;xcb" gives two.
std::vector<std::string_view> platformEntriesOf(std::string_view list) {
    std::vector<std::string_view> entries;
    while (!list.empty()) {
        const auto cut = list.find(';');
        const std::string_view entry = list.substr(0, cut);
        if (!entry.empty()) entries.push_back(entry);
        list = cut == std::string_view::npos ? std::string_view{} : list.substr(cut + 1);
    }
    return entries;
}

// Matches by prefix, so "wayland-egl" counts as well as "wayland".
bool namesWayland(std::string_view entry) { return entry.substr(0, entry.find(':')).starts_with("wayland"); }

}  // namespace

DisplayPlatformChoice choosePlatformWithPlugins(const std::function<const char*(const char*)>& variable,
                                                const std::function<bool()>& waylandPluginInstalled) {
    const char* given = variable("QT_QPA_PLATFORM");
    if (!given || !*given) return {};
    const std::vector<std::string_view> entries = platformEntriesOf(given);
    // Looking for the plugin costs milliseconds of every start: only when asked.
    if (std::none_of(entries.begin(), entries.end(), namesWayland) || waylandPluginInstalled()) return {};
    // The remaining entries keep their order and options: "wayland;xcb:dpi=96" becomes
    // "xcb:dpi=96".
    std::string kept;
    bool dropped = false;
    for (const std::string_view entry : entries) {
        if (namesWayland(entry)) {
            dropped = true;
            continue;
        }
        if (!kept.empty()) kept += ';';
        kept += entry;
    }
    if (!dropped) return {};
    if (!kept.empty()) return {kept, std::nullopt};
    // Only Wayland entries were given, so X11 is the fallback, and only where DISPLAY says there
    // is a server to try.
    const char* display = variable("DISPLAY");
    if (display && *display) return {std::string("xcb"), std::nullopt};
    return {std::nullopt,
            std::string("Perchlight can\u2019t open its display: QT_QPA_PLATFORM asks for Wayland, "
                        "Qt\u2019s Wayland support (qt6-wayland) is not installed and DISPLAY is not set.")};
}

bool qtWaylandPluginInstalled() {
    QStringList folders;
    const QString qtPlugins = QLibraryInfo::path(QLibraryInfo::PluginsPath);
    if (!qtPlugins.isEmpty()) folders << qtPlugins + "/platforms";
    for (const QString& folder : qEnvironmentVariable("QT_PLUGIN_PATH").split(':', Qt::SkipEmptyParts)) {
        folders << folder + "/platforms";
    }
    // This variable names the folder holding the platform plugins itself, so no "/platforms" is
    // appended.
    if (const QString direct = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH"); !direct.isEmpty())
        folders << direct;
    for (const QString& folder : folders) {
        // A folder that does not exist lists no files and so counts as having no plugin.
        if (!QDir(folder).entryList({QStringLiteral("*qwayland*")}, QDir::Files).isEmpty()) return true;
    }
    return false;
}

std::optional<std::string> displayFailureLine(std::string_view fatalMessage, std::string_view lastWarning) {
    // Recognised by Qt's wording alone; any other text gives none, and the handler passes the
    // message on.
    if (fatalMessage.find("no Qt platform plugin could be initialized") == std::string_view::npos) return std::nullopt;
    constexpr std::string_view couldNotConnect = "could not connect to display";
    if (const auto at = lastWarning.find(couldNotConnect); at != std::string_view::npos) {
        // A warning ending in "could not connect to display :7" yields ":7". When no name follows,
        // the general line below is used instead.
        std::string display(lastWarning.substr(at + couldNotConnect.size()));
        while (!display.empty() && (display.front() == ' ')) display.erase(display.begin());
        while (!display.empty() && (display.back() == ' ' || display.back() == '\n')) display.pop_back();
        if (!display.empty()) return "Perchlight can\u2019t open its display: no X server answers on " + display + ".";
    }
    return std::string("Perchlight can\u2019t open its display: Qt could not connect to it.");
}

namespace {

QtMessageHandler displayFailurePreviousHandler = nullptr;
std::string displayFailureLastWarning;

void handleDisplayFailure(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg) {
        const QByteArray text = message.toUtf8();
        if (const auto line = displayFailureLine(text.toStdString(), displayFailureLastWarning)) {
            std::fprintf(stderr, "%s\n", line->c_str());
            // _exit does not flush stdio buffers, so this has to come first.
            std::fflush(stderr);
            ::_exit(1);  // not abort(): no core dump for a display that went away
        }
    } else if (context.category && std::string_view(context.category).starts_with("qt.qpa")) {
        // Limited to the qt.qpa categories so that unrelated messages do not overwrite the warning
        // that names the display.
        displayFailureLastWarning = message.toStdString();
    }
    // Fatal messages that were not recognised get here too; Qt still aborts once the handler
    // returns.
    if (displayFailurePreviousHandler) {
        displayFailurePreviousHandler(type, context, message);
    } else {
        const QByteArray formatted = qFormatLogMessage(type, context, message).toLocal8Bit();
        std::fprintf(stderr, "%s\n", formatted.constData());
    }
}

}  // namespace

DisplayFailureHandler::DisplayFailureHandler() {
    displayFailurePreviousHandler = qInstallMessageHandler(handleDisplayFailure);
    installed_ = true;
}

DisplayFailureHandler::~DisplayFailureHandler() { release(); }

// Puts back the handler found at construction, whatever is installed by now, so handlers installed
// later must be removed first. The flag makes a second call, such as the destructor's after an
// explicit release, do nothing.
void DisplayFailureHandler::release() {
    if (!installed_) return;
    qInstallMessageHandler(displayFailurePreviousHandler);
    displayFailurePreviousHandler = nullptr;
    displayFailureLastWarning.clear();
    installed_ = false;
}

}  // namespace perchlight
