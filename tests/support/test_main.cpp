// The main of every test executable: GoogleTest's (with GoogleMock's flags),
// after setting Qt's platform to "offscreen" unless the caller chose one, so
// that a test run straight from the build folder draws its widgets without a
// display, as it does under ctest.
#include <cstdlib>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
