/*
 * Checks that the trackpad reader refuses to start when its folder offers no usable touchpad, and
 * that the failure texts carry guidance. The reader takes the folder to search as an argument, so
 * temporary folders stand in for the real device folder.
 */
#include "input/evdev_trackpad_reader.h"

#include <gtest/gtest.h>

#include <fstream>

#include "temporary_folder.h"

using namespace perchlight;

TEST(EvdevTrackpadReader, CannotStartWithoutATouchpad) {
    TemporaryFolder folder;
    // Files named like event devices that are no input devices at all.
    std::ofstream(folder.path() + "/event0") << "not a device";
    std::ofstream(folder.path() + "/event1");
    // The second path does not exist; a missing folder must give the same noTouchpad answer as one
    // holding only unusable files.
    for (const std::string& path : {folder.path(), folder.path() + "/missing"}) {
        EvdevTrackpadReader reader(path);
        bool called = false;
        EXPECT_FALSE(reader.start([&](const auto&, auto, auto) { called = true; })) << path;
        EXPECT_FALSE(reader.isRunning());
        EXPECT_EQ(reader.lastFailure(), TrackpadReaderFailure::noTouchpad);
        EXPECT_EQ(reader.deviceCount(), 0u);
        reader.stop();  // safe when not running
        EXPECT_FALSE(called);
    }
}

TEST(EvdevTrackpadReader, FailureTextsSayHowToFixAccess) {
    EXPECT_NE(trackpadReaderFailureText(TrackpadReaderFailure::accessDenied).find("\"input\" group"),
              std::string::npos);
    EXPECT_FALSE(trackpadReaderFailureText(TrackpadReaderFailure::noTouchpad).empty());
}
