#pragma once

// Where the build put the programs some tests run. Found from the test
// executable's own place (<build>/tests/test_<folder>) or from ctest's
// PERCHLIGHT_TEST_BINARY_DIR, so that no absolute path is compiled into a
// test: a clone in another folder then reuses the compiler cache's objects.

#include <cstdlib>
#include <filesystem>
#include <string>

namespace perchlight::build_paths {

inline std::string buildFolder() {
    if (const char* folder = std::getenv("PERCHLIGHT_TEST_BINARY_DIR")) return folder;
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path().string();
}

// `relative` inside the build folder, e.g. "src/perchlight".
inline std::string built(const std::string& relative) { return buildFolder() + "/" + relative; }

}  // namespace perchlight::build_paths
