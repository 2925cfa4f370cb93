#pragma once

#include <chrono>
#include <csignal>
#include <functional>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <time.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "build_paths.h"
#include "temporary_folder.h"
#include "text_files.h"
#include "usage/usage_records.h"
#include "usage/usage_tools.h"

namespace usage_test {

// The app ignores SIGPIPE at the top of main; so do these tests, which write
// to children that may exit without reading.
inline const bool sigpipeIgnored = (std::signal(SIGPIPE, SIG_IGN), true);

// The kind of the AIUsageFailure `run` throws; a test failure when it throws none.
inline perchlight::AIUsageError::Kind failureOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const perchlight::AIUsageFailure& failure) {
        return failure.error().kind;
    }
    ADD_FAILURE() << "no AIUsageFailure";
    return perchlight::AIUsageError::Kind::cancelled;
}

// Seconds of the steady clock since `start`.
inline double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Seconds of processor time the calling thread has used so far.
inline double threadProcessorSeconds() {
    timespec used{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
}

// A temporary home with a bin folder holding fake `claude` and `codex` tools,
// each driven by its own scenario and recording its runs.
class FakeTools {
public:
    FakeTools() {
        std::filesystem::create_directories(bin());
        std::filesystem::create_directories(home());
    }
    std::string root() const { return folder_.path(); }
    std::string home() const { return folder_.path() + "/home"; }
    std::string bin() const { return folder_.path() + "/bin"; }
    std::string tool(const std::string& name) const { return bin() + "/" + name; }
    std::string recordPath(const std::string& name) const { return folder_.path() + "/" + name + ".calls.jsonl"; }

    // Installs the fake under `name` with `scenario` (its "record" is added).
    std::string install(const std::string& name, nlohmann::json scenario) const {
        scenario["record"] = recordPath(name);
        std::error_code ignored;
        std::filesystem::remove(tool(name), ignored);
        std::filesystem::create_symlink(perchlight::build_paths::built("tests/usage/fake_ai_tool"), tool(name));
        writeText(tool(name) + ".json", scenario.dump());
        return tool(name);
    }

    // Lookup that sees only this bin folder: no fixed folders, PATH = bin.
    perchlight::ToolLookup lookup() const { return perchlight::ToolLookup{{}, bin()}; }

    std::vector<nlohmann::json> records(const std::string& name) const {
        std::vector<nlohmann::json> lines;
        std::istringstream in(readText(recordPath(name)));
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) lines.push_back(nlohmann::json::parse(line));
        return lines;
    }
    std::size_t starts(const std::string& name) const {
        std::size_t count = 0;
        for (const auto& line : records(name)) count += line.contains("arguments") ? 1 : 0;
        return count;
    }
    std::vector<std::string> methods(const std::string& name) const {
        std::vector<std::string> out;
        for (const auto& line : records(name))
            if (line.contains("message") && line["message"].contains("method"))
                out.push_back(line["message"]["method"]);
        return out;
    }

private:
    TemporaryFolder folder_;
};

// One-shot answer: write `text` and exit.
inline nlohmann::json writes(const std::string& text) { return nlohmann::json::array({{{"write", text}}}); }

}  // namespace usage_test
