// The main of every test executable: GoogleTest's (with GoogleMock's flags),
// after setting Qt's platform to "offscreen" unless the caller chose one, so
// that a test run straight from the build folder draws its widgets without a
// display, as it does under ctest. Widgets draw with the suite's own fonts
// (fonts/dejavu.conf beside the executables, see tests/CMakeLists.txt) unless
// the caller chose a fontconfig file, as the font passes do: a machine's
// default font must not decide what a test of a view finds.
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "build_paths.h"

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const std::string fonts = perchlight::build_paths::built("tests/fonts/dejavu.conf");
    std::error_code missing;
    if (std::filesystem::exists(fonts, missing)) ::setenv("FONTCONFIG_FILE", fonts.c_str(), 0);
    else std::fprintf(stderr, "No %s: widgets draw with the machine's fonts\n", fonts.c_str());
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
