#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include <dlfcn.h>
#include <unistd.h>

#include "usage/claude_statusline_mode.h"

namespace {

// The app library sits beside the executable, wherever it was installed.
std::string appLibraryPath() {
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    std::string folder = ".";
    if (length > 0) {
        const std::string executable(buffer, static_cast<std::size_t>(length));
        const auto slash = executable.rfind('/');
        if (slash != std::string::npos) folder = executable.substr(0, slash);
    }
    return folder + "/libperchlight-app.so";
}

}  // namespace

int main(int argc, char** argv) {
    // Writes to a closed pipe (child processes, sockets) must fail, not kill us.
    std::signal(SIGPIPE, SIG_IGN);
    if (argc > 1 && std::strcmp(argv[1], "--claude-statusline") == 0)
        return perchlight::runClaudeStatusLineMode(argc, argv);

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
    return run(argc, argv);
}
