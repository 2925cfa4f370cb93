#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// Whole files as text, for tests that lay out folders and read back what the
// code wrote.
inline std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// Writes `text` to `path`, making the folders on the way.
inline void writeText(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}
