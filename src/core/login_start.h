#pragma once

#include <cstring>

namespace perchlight {

// The argument the autostart entry starts the program with, so that a start
// by the desktop at login can be told from a start by the user: only the
// latter opens a window when nothing else would show. It comes first on the
// entry's Exec line and is taken off before anything else reads the
// arguments.
//
// Header only: the program entry uses it before it has loaded anything but
// the C library.
inline constexpr const char* loginStartArgument = "--login-start";

// Takes the login argument off `argv` (first after the program's name, as the
// entry writes it), keeping argv[argc] null; whether it was there.
inline bool takeLoginStartArgument(int& argc, char** argv) {
    if (argc < 2 || argv[1] == nullptr || std::strcmp(argv[1], loginStartArgument) != 0) return false;
    for (int i = 1; i < argc; ++i) argv[i] = argv[i + 1];
    --argc;
    return true;
}

}  // namespace perchlight
