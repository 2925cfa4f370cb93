#include "shell/application_entry.h"

#include <csignal>
#include <cstring>

#include <QApplication>

#include "platform/key_value_store.h"
#include "shell/corner_outline_window.h"
#include "shell/preferences.h"

#include "usage/claude_statusline_mode.h"

namespace perchlight {

int runPerchlight(int argc, char** argv) {
    // Writes to a closed pipe (child processes, sockets) must fail, not kill us.
    std::signal(SIGPIPE, SIG_IGN);
    if (argc > 1 && std::strcmp(argv[1], "--claude-statusline") == 0) return runClaudeStatusLineMode(argc, argv);

    QApplication app(argc, argv);
    app.setApplicationName("Perchlight");
    app.setQuitOnLastWindowClosed(false);
    QSettingsKeyValueStore store;
    Preferences preferences(store);
    CornerOutlineWindow corner(preferences);
    return app.exec();
}

}  // namespace perchlight
