#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <unistd.h>

#include "core/install_layout.h"
#include "core/login_start.h"
#include "usage/claude_statusline_mode.h"

#ifndef PERCHLIGHT_VERSION
#define PERCHLIGHT_VERSION "0"
#endif

namespace {

constexpr const char* appLibraryName = "libperchlight-app.so";

// Answered here, before the app's library (and Qt) loads: neither needs a
// display, and both must work over SSH and in a package's checks.
constexpr const char* usageText =
    "Usage: perchlight [--help | --version | Qt options]\n"
    "Keeps a small floating panel in a bottom corner of the screen.\n"
    "Starting it again while it runs opens its settings.\n"
    "\n"
    "  --help       show this help and exit\n"
    "  --version    show the version and exit\n"
    "  --claude-statusline ACCOUNT-UUID CACHE-FOLDER\n"
    "               serve as a Claude Code account's status-line command\n"
    "\n"
    "Other arguments go to Qt (for instance -platform xcb).\n";

std::string ownExecutable() {
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : std::string("./perchlight");
}

// The installed private folder, else beside the program (a build tree); the
// first candidate names the library in the message when neither holds it.
std::string appLibraryPath() {
    const auto candidates = perchlight::privateFileCandidates(ownExecutable(), appLibraryName);
    for (const std::string& candidate : candidates) {
        if (::access(candidate.c_str(), R_OK) == 0) return candidate;
    }
    return candidates.front();
}

}  // namespace

int main(int argc, char** argv) {
    // Writes to a closed pipe (child processes, sockets) must fail, not kill us.
    std::signal(SIGPIPE, SIG_IGN);
    // Read here without the autostart entry's own argument; the app's library
    // gets them as they came and takes it off itself.
    const int fullCount = argc;
    char** const fullArguments = argv;
    std::vector<char*> arguments(argv, argv + argc + 1);
    argv = arguments.data();
    perchlight::takeLoginStartArgument(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--claude-statusline") == 0)
        return perchlight::runClaudeStatusLineMode(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(usageText, stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::fputs("Perchlight " PERCHLIGHT_VERSION "\n", stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }

    const std::string library = appLibraryPath();
    void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "perchlight: cannot load %s: %s\n", library.c_str(), ::dlerror());
        return 1;
    }
    using RunApp = int (*)(int, char**);
    const auto run = reinterpret_cast<RunApp>(::dlsym(handle, "perchlight_run_app"));
    if (!run) {
        std::fprintf(stderr, "perchlight: %s has no entry point\n", library.c_str());
        return 1;
    }
    return run(fullCount, fullArguments);
}
